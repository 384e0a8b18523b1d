// Zip archives for tests, written and read through minizip directly.
#include "tests/foundation/zip_fixture.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

namespace cf::test {

namespace {
std::string DeflateRaw(const std::string& in) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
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
    const bool raw = it.overrideCrc || it.overrideSize;
    const std::string payload = raw && it.method == 8 ? DeflateRaw(it.data) : it.data;
    if (zipOpenNewFileInZip4_64(zip, it.name.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, it.method,
                                it.method ? 6 : 0, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, it.utf8Flag ? 0x800 : 0, 0) != ZIP_OK) {
      ok = false;
      continue;
    }
    zipWriteInFileInZip(zip, payload.data(), static_cast<unsigned>(payload.size()));
    if (raw) {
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
    if (unzCloseCurrentFile(zip) != UNZ_OK || n != static_cast<int>(r.data.size())) ok = false;
    out.push_back(std::move(r));
  }
  unzClose(zip);
  return ok;
}

}  // namespace cf::test
