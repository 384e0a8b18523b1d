// Zip archives for tests, written and read through minizip directly.
#include "tests/foundation/zip_fixture.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>

namespace cf::test {

namespace {
// Builds zip archives whose entries may declare a CRC or size that differs from their content,
// reads archives back, and finds and overwrites record fields in the bytes. WriteZip lets minizip
// compress ordinary items. An item with an override or ready deflate data takes the raw path,
// where DeflateRaw or DeflatedZeros has supplied any compression and the CRC and size are given
// when the entry is closed. To change a finished archive, ReadZipLayout must run on its bytes
// first, because PutEntryField takes its offsets from that layout.
std::string DeflateRaw(const std::string& in) {
  z_stream zs{};
  // Negative window bits give a bare deflate stream without zlib header or trailer, the form a zip
  // entry holds.
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The bound leaves room for the whole result, so one deflate call with Z_FINISH is enough.
  std::string out(deflateBound(&zs, in.size()) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}
}  // namespace

bool WriteZip(const std::string& path, const std::vector<ZipItem>& items) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& it : items) {
    zip_fileinfo fi{};
    fi.dosDate = 0x00210000;
    // minizip works out CRC and size itself unless the entry is raw, so either override forces raw
    // mode, and so does data that must not be compressed twice.
    const bool raw = it.overrideCrc || it.overrideSize || it.precompressed;
    // With method 8 and just overrideCrc set, the data is deflated here; with method 0, or when
    // precompressed, it goes in unchanged.
    const std::string payload = raw && it.method == 8 && !it.precompressed ? DeflateRaw(it.data) : it.data;
    if (zipOpenNewFileInZip4_64(zip, it.name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, it.method,
                                it.method ? 6 : 0, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, it.utf8Flag ? 0x800 : 0, 0) != ZIP_OK) {
      // An entry that cannot be opened is left out, but the rest are still written and the archive
      // is still closed; the result is false.
      ok = false;
      continue;
    }
    zipWriteInFileInZip(zip, payload.data(), static_cast<unsigned>(payload.size()));
    if (raw) {
      // Without overrides, CRC and size come from `data` as given. For a precompressed item that
      // would describe the deflated bytes, so such an item needs both overrides.
      const uLong crc = it.overrideCrc ? it.crc : crc32(0, reinterpret_cast<const Bytef*>(it.data.data()),
                                                         static_cast<uInt>(it.data.size()));
      const ZPOS64_T size = it.overrideSize ? it.declaredSize : it.data.size();
      if (zipCloseFileInZipRaw64(zip, size, crc) != ZIP_OK) ok = false;
    } else if (zipCloseFileInZip(zip) != ZIP_OK) {
      ok = false;
    }
  }
  if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
  return ok;
}

ZipItem WorkbookContentTypes() {
  return {"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"};
}

std::vector<ZipItem> AsWorkbook(std::vector<ZipItem> items) {
  items.insert(items.begin(), WorkbookContentTypes());
  return items;
}

// Feeds one block of 1 MiB of zeros again and again. A count of 2,621,440 goes in as 1,048,576
// twice and then 524,288, the last with Z_FINISH. A count of 0 still makes one pass, which ends
// the stream properly.
ZipItem DeflatedZeros(const std::string& name, uint64_t count) {
  const std::string zeros(1 << 20, '\0');
  z_stream zs{};
  deflateInit2(&zs, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  char buffer[1 << 16];
  uLong sum = crc32(0, Z_NULL, 0);
  uint64_t left = count;
  int flush = Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    const uInt chunk = static_cast<uInt>(std::min<uint64_t>(left, zeros.size()));
    sum = crc32(sum, reinterpret_cast<const Bytef*>(zeros.data()), chunk);
    left -= chunk;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    zs.avail_in = chunk;
    // A full buffer may mean that more output is waiting, so deflate is called until it leaves
    // room.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(buffer);
      zs.avail_out = sizeof buffer;
      deflate(&zs, flush);
      out.append(buffer, sizeof buffer - zs.avail_out);
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  ZipItem item{name, std::move(out)};
  item.precompressed = item.overrideCrc = item.overrideSize = true;
  item.crc = static_cast<uint32_t>(sum);
  item.declaredSize = count;
  return item;
}

namespace {
// Goes from the highest byte down: 34 12 gives 0x12, then 0x1234. The cast stops bytes from 0x80
// up from being sign-extended. The caller must have checked that the range lies inside the string.
uint64_t GetLe(const std::string& bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}
}  // namespace

// Searches backwards, since the end record closes the archive. On false the layout may be partly
// filled with what was found before the failure.
bool ReadZipLayout(const std::string& bytes, ZipLayout& layout) {
  layout = {};
  const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || bytes.size() - end < 22) return false;
  layout.endRecord = end;
  const size_t entries = GetLe(bytes, end + 10, 2);
  size_t at = GetLe(bytes, end + 16, 4);
  for (size_t i = 0; i < entries; ++i) {
    if (at + 46 > bytes.size() || bytes.compare(at, 4, "PK\x01\x02") != 0) return false;
    layout.central.push_back(at);
    layout.local.push_back(GetLe(bytes, at + zipfield::kCentralLocalOffset, 4));
    // A central record is 46 fixed bytes plus name, extra field and comment: an 8-byte name with
    // neither of the others puts the next record 54 bytes on.
    at += 46 + GetLe(bytes, at + 28, 2) + GetLe(bytes, at + 30, 2) + GetLe(bytes, at + 32, 2);
  }
  return true;
}

// Overwrites in place and never lengthens the string. 0x1234 in two bytes becomes 34 12, and bits
// above the width are dropped.
void PutLe(std::string& bytes, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The two offsets differ for the same field: the CRC is at 16 in the central record and at 14 in
// the local header.
void PutEntryField(std::string& bytes, const ZipLayout& layout, size_t entry, size_t centralAt, size_t localAt,
                   uint64_t value, size_t width) {
  PutLe(bytes, layout.central[entry] + centralAt, value, width);
  PutLe(bytes, layout.local[entry] + localAt, value, width);
}

bool ReadZip(const std::string& path, std::vector<ZipRead>& out) {
  out.clear();
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return false;
  bool ok = true;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    char name[4096];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      ok = false;
      break;
    }
    ZipRead r;
    r.name = name;
    r.method = static_cast<int>(info.compression_method);
    r.flag = static_cast<uint32_t>(info.flag);
    r.data.resize(info.uncompressed_size);
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
      ok = false;
      break;
    }
    int n = r.data.empty() ? 0 : unzReadCurrentFile(zip, r.data.data(), static_cast<unsigned>(r.data.size()));
    // minizip reports a CRC mismatch when an entry that was read to its end is closed. Comparing
    // the count catches short reads and negative error codes. The entry is kept in `out` either
    // way.
    if (unzCloseCurrentFile(zip) != UNZ_OK || n != static_cast<int>(r.data.size())) ok = false;
    out.push_back(std::move(r));
  }
  unzClose(zip);
  return ok;
}

}  // namespace cf::test
