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
};

// Writes the items into a new archive. False when minizip fails.
bool WriteZip(const std::string& path, const std::vector<ZipItem>& items);

struct ZipRead {
  std::string name;
  std::string data;
  int method = 0;
  uint32_t flag = 0;
};

// Reads every entry (checking CRCs); false on any error.
bool ReadZip(const std::string& path, std::vector<ZipRead>& out);

}  // namespace cf::test
