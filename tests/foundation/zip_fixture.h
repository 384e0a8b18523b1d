// Test helpers that read and write zip archives directly through minizip, so
// that package tests compare against what is really in the files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cf::test {

struct ZipItem {
  std::string name;  // stored name bytes
  std::string data;  // uncompressed content
  int method = 8;    // 0 stored, 8 deflated
  bool utf8Flag = false;
  // Raw-write overrides for damaged archives (used when set).
  bool overrideCrc = false;
  uint32_t crc = 0;
  bool overrideSize = false;
  uint64_t declaredSize = 0;
  // `data` is already deflated (method 8) and written as it is; give the
  // CRC and size of what it inflates to with the overrides.
  bool precompressed = false;
};

// Writes the items into a new archive. False when minizip fails.
bool WriteZip(const std::string& path, const std::vector<ZipItem>& items);

// A "[Content_Types].xml" that names a workbook, so that an archive of test
// items is a workbook package, and the items with it in front.
ZipItem WorkbookContentTypes();
std::vector<ZipItem> AsWorkbook(std::vector<ZipItem> items);

// An item of `count` zero bytes, deflated in pieces (never held whole).
ZipItem DeflatedZeros(const std::string& name, uint64_t count);

// Where the records of an archive are, read from its bytes, for tests that
// spoil them. Offsets into the bytes; entries in directory order.
struct ZipLayout {
  size_t endRecord = 0;
  std::vector<size_t> central;  // the central records
  std::vector<size_t> local;    // the local headers they point at
};
bool ReadZipLayout(const std::string& bytes, ZipLayout& layout);

// Fields of the records, as offsets from a record's start.
namespace zipfield {
constexpr size_t kCentralFlag = 8, kCentralMethod = 10, kCentralCrc = 16, kCentralCompressed = 20,
                 kCentralUncompressed = 24, kCentralLocalOffset = 42, kCentralName = 46;
constexpr size_t kLocalFlag = 6, kLocalMethod = 8, kLocalCrc = 14, kLocalCompressed = 18, kLocalUncompressed = 22,
                 kLocalName = 30;
constexpr size_t kEndEntriesOnDisk = 8, kEndEntries = 10;
}  // namespace zipfield

// Writes a little-endian value of `width` bytes at `at`.
void PutLe(std::string& bytes, size_t at, uint64_t value, size_t width);
// Sets a field in an entry's central record and in its local header alike.
void PutEntryField(std::string& bytes, const ZipLayout& layout, size_t entry, size_t centralAt, size_t localAt,
                   uint64_t value, size_t width);

struct ZipRead {
  std::string name;
  std::string data;
  int method = 0;
  uint32_t flag = 0;
};

// Reads every entry (checking CRCs); false on any error.
bool ReadZip(const std::string& path, std::vector<ZipRead>& out);

}  // namespace cf::test
