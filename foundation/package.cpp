// The package in memory: reading a zip archive into parts and writing the
// parts back into a new archive.
//
// Parts are read in raw (still compressed) form and inflated here, so that
// the CRC is checked by us and the compressed bytes can be kept: a part that
// is saved unchanged is written back from them, byte for byte, without being
// inflated and deflated again.
#include "foundation/package.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/builtin_parts.h"
#include "foundation/encrypted_package.h"
#include "foundation/zip_memory.h"
#include "platform/crypto/crypto.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

// ------------------------------------------------------------ limits

constexpr uint64_t kMaxEntryLimit = static_cast<uint64_t>(INT_MAX) - 2;
uint64_t g_perEntryLimit = kMaxEntryLimit;
uint64_t g_totalLimit = uint64_t{2} << 30;  // 2 GiB of parts in one package

constexpr uint32_t kUtf8NameFlag = 0x800;  // general-purpose bit 11
constexpr uLong kNewPartDosDate = 0x00210000;  // 1980-01-01 00:00:00
constexpr int kMinizipEndOfList = UNZ_END_OF_LIST_OF_FILE;
constexpr size_t kWriteChunk = 1 << 20;

// ------------------------------------------------------------ helpers

std::string PathToUtf8(std::u16string_view path) { return cf::Utf16ToUtf8(path); }

std::u16string FileNameOf(std::u16string_view fullName) {
  const size_t slash = fullName.rfind(u'/');
  return std::u16string(slash == std::u16string_view::npos ? fullName : fullName.substr(slash + 1));
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool EndsWith(std::u16string_view s, std::u16string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// XML parts are recognised by the stored name's extension, with case.
bool IsXmlName(std::string_view name8) {
  return name8.size() >= 5 && (EndsWith(name8, ".xml") || EndsWith(name8, ".rels"));
}

// Worksheets and shared strings are streamed: only the file name is tested.
bool IsStreamedFileName(std::u16string_view fileName) {
  return fileName == u"sharedStrings.xml" ||
         (fileName.size() >= 5 && fileName.substr(0, 5) == u"sheet" && EndsWith(fileName, u".xml"));
}

std::u16string DecodeEntryName(const std::string& bytes, bool utf8Flag) {
  std::u16string wide;
  if (utf8Flag) {
    if (cf::Utf8ToUtf16(bytes, wide)) return wide;
  } else if (cf::AnsiToWide(bytes, wide)) {
    return wide;
  }
  return cf::Utf8ToUtf16Lossy(bytes);
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// Inflates raw deflate data into exactly `expected` bytes.
bool InflateRaw(const std::string& in, uint64_t expected, std::string& out) {
  out.assign(static_cast<size_t>(expected), '\0');
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  size_t inLeft = in.size(), outLeft = out.size();
  int rc = Z_OK;
  while (rc == Z_OK) {
    const uInt inChunk = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
    const uInt outChunk = static_cast<uInt>(std::min<size_t>(outLeft, UINT_MAX));
    zs.avail_in = inChunk;
    zs.avail_out = outChunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    inLeft -= inChunk - zs.avail_in;
    outLeft -= outChunk - zs.avail_out;
    if (rc == Z_OK && zs.avail_out == 0 && outLeft == 0) {
      // Output is full: the stream must end here, with nothing more to give.
      unsigned char probe;
      zs.next_out = &probe;
      zs.avail_out = 1;
      rc = inflate(&zs, Z_NO_FLUSH);
      if (zs.avail_out == 0) rc = Z_DATA_ERROR;  // more data than declared
      break;
    }
    if (rc == Z_BUF_ERROR) rc = Z_DATA_ERROR;  // truncated stream
  }
  inflateEnd(&zs);
  return rc == Z_STREAM_END && outLeft == 0;
}

uLong Crc32(const std::string& data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* p = reinterpret_cast<const Bytef*>(data.data());
  size_t left = data.size();
  while (left > 0) {
    const uInt chunk = static_cast<uInt>(std::min<size_t>(left, UINT_MAX));
    crc = crc32(crc, p, chunk);
    p += chunk;
    left -= chunk;
  }
  return crc;
}

bool WriteInZip(zipFile zip, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const unsigned chunk = static_cast<unsigned>(std::min(size, kWriteChunk));
    if (zipWriteInFileInZip(zip, p, chunk) != ZIP_OK) return false;
    p += chunk;
    size -= chunk;
  }
  return true;
}

// minizip refuses an archive without entries; it is only its end record.
bool IsEmptyArchive(const std::string& path8) {
  std::string bytes;
  if (!cf::ReadWholeFile(path8, bytes) || bytes.size() < 22 || bytes.compare(0, 4, "PK\x05\x06") != 0) return false;
  const auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
                                           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8; };
  for (size_t at = 4; at < 20; ++at)
    if (bytes[at] != 0) return false;
  return bytes.size() == 22 + static_cast<size_t>(u16(20));
}

}  // namespace

// ================================================================ CXmlsEntry

CXmlsEntry::CXmlsEntry(std::u16string fullName)
    : m_fullName(std::move(fullName)), m_fileName(FileNameOf(m_fullName)) {
  m_info.compression_method = Z_DEFLATED;
}

CXmlsEntry::~CXmlsEntry() = default;

void CXmlsEntry::SetRawBytes(const void* bytes, uint32_t count) {
  m_raw.assign(static_cast<size_t>(count) + 2, 0);
  if (count) std::memcpy(m_raw.data(), bytes, count);
  m_rawCount = count;
  m_hasOriginal = false;
  m_originalCompressed.clear();
}

void CXmlsEntry::SetDocument(cf::xml::Document document) {
  m_document = std::move(document);
  m_root = m_document.DocumentElement();
  m_namespace = m_root ? m_root.NamespaceUri() : std::u16string();
}

bool CXmlsEntry::IsUnchangedSinceOpen() const {
  if (!m_hasOriginal) return false;
  if (m_document && m_document.IsModified()) return false;
  return true;
}

// ================================================================ CXlsxZip

CXlsxZip::CXlsxZip() = default;
CXlsxZip::~CXlsxZip() = default;

void CXlsxZip::SetSizeLimits(uint64_t perEntry, uint64_t total) {
  g_perEntryLimit = std::min(perEntry, kMaxEntryLimit);
  g_totalLimit = total;
}

void CXlsxZip::RemoveAll() {
  m_parts.clear();
  m_nextNumbers.clear();
}

int CXlsxZip::Open(std::u16string_view path, const char16_t* password) {
  RemoveAll();
  m_entryCount = m_commentLength = 0;
  const std::string path8 = PathToUtf8(path);
  if (password && *password && IsCompoundFile(path8)) {
    // An encrypted package is decrypted in memory and read from there: the
    // plaintext never reaches a file, and it is wiped when done.
    std::string zipBytes;
    if (DecryptPackage(path8, password, zipBytes) != DecryptResult::Ok) return 0;
    unzFile zip = OpenZipInMemory(zipBytes);
    int result = zip ? ReadArchive(zip) : 0;
    if (zip) unzClose(zip);
    cf::Wipe(zipBytes.data(), zipBytes.size());
    if (!result) RemoveAll();
    return result;
  }
  unzFile zip = unzOpen64(path8.c_str());
  if (!zip) return IsEmptyArchive(path8) ? 1 : 0;
  const int result = ReadArchive(zip);
  unzClose(zip);
  if (!result) RemoveAll();
  return result;
}

int CXlsxZip::ReadArchive(unzFile zip) {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(zip, &global) != UNZ_OK) {
    global.number_entry = 1;  // unknown: let the entry walk decide
  } else {
    m_entryCount = static_cast<uint32_t>(std::min<ZPOS64_T>(global.number_entry, UINT32_MAX));
    m_commentLength = static_cast<uint32_t>(global.size_comment);
  }
  if (global.number_entry == 0) return 1;  // an archive without entries
  uint64_t totalSize = 0;
  int rc = unzGoToFirstFile(zip);
  while (rc == UNZ_OK) {
    if (!ReadEntry(zip, totalSize)) return 0;
    rc = unzGoToNextFile(zip);
  }
  return rc == kMinizipEndOfList ? 1 : 0;
}

int CXlsxZip::ReadEntry(unzFile zip, uint64_t& totalSize) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return 0;
  std::string name8(info.size_filename, '\0');
  if (unzGetCurrentFileInfo64(zip, &info, name8.data(), static_cast<uLong>(name8.size() + 0), nullptr, 0,
                              nullptr, 0) != UNZ_OK)
    return 0;
  if (info.flag & 1) return 0;  // zip-encrypted entries are not part of a package
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) return 0;
  if (info.uncompressed_size > g_perEntryLimit || info.compressed_size > g_perEntryLimit) return 0;
  // Deflate cannot expand data more than about 1032 times: a larger claim is
  // a damaged or hostile entry, refused before anything is allocated for it.
  if (info.compression_method == Z_DEFLATED && info.uncompressed_size > info.compressed_size * 1032 + 1024)
    return 0;
  totalSize += info.uncompressed_size;
  if (totalSize > g_totalLimit) return 0;

  // Read the stored bytes as they are in the archive.
  int method = 0, level = 0;
  if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) return 0;
  std::string compressed;
  bool readOk = true;
  try {
    compressed.resize(static_cast<size_t>(info.compressed_size));
  } catch (const std::bad_alloc&) {
    readOk = false;
  }
  size_t got = 0;
  while (readOk && got < compressed.size()) {
    const unsigned chunk = static_cast<unsigned>(std::min(compressed.size() - got, kWriteChunk));
    const int n = unzReadCurrentFile(zip, compressed.data() + got, chunk);
    if (n <= 0) {
      readOk = false;
      break;
    }
    got += static_cast<size_t>(n);
  }
  if (unzCloseCurrentFile(zip) != UNZ_OK) readOk = false;
  if (!readOk) return 0;

  std::string data;
  try {
    if (info.compression_method == 0) {
      if (info.compressed_size != info.uncompressed_size) return 0;
      data = compressed;
    } else if (!InflateRaw(compressed, info.uncompressed_size, data)) {
      return 0;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (Crc32(data) != info.crc) return 0;

  const bool utf8Name = (info.flag & kUtf8NameFlag) != 0;
  auto part = std::make_unique<CXmlsEntry>(DecodeEntryName(name8, utf8Name));
  part->m_info = info;
  part->m_originalName = name8;
  part->m_originalUtf8Name = utf8Name;
  part->m_originalCompressed = std::move(compressed);
  part->m_hasOriginal = true;

  bool isXml = false;
  if (IsXmlName(name8)) {
    cf::xml::Document doc = cf::xml::Document::Create();
    if (doc.Load(data.data(), data.size()) == S_OK && doc.DocumentElement()) {
      part->SetDocument(std::move(doc));
      isXml = true;
      if ((m_options & kOptionStreamParts) && IsStreamedFileName(part->m_fileName)) {
        // Text that is not valid UTF-8 stays with its DOM only.
        part->m_parser.Load(data.data(), data.size());
      }
    }
    // An XML part that does not parse (or carries a DTD) is kept as bytes, so
    // that what refers to it still finds it and it is saved unchanged.
  }
  if (!isXml) {
    part->m_raw.resize(data.size() + 2, 0);
    std::memcpy(part->m_raw.data(), data.data(), data.size());
    part->m_rawCount = static_cast<uint32_t>(data.size());
  }
  AppendPart(std::move(part));
  return 1;
}

int CXlsxZip::Save(std::u16string_view path) {
  cf::AtomicFileWriter writer;
  if (!writer.Begin(PathToUtf8(path))) return 0;
  zipFile zip = zipOpen64(writer.TempPath().c_str(), APPEND_STATUS_CREATE);
  if (!zip) return 0;
  bool ok = true;
  for (auto& part : m_parts) {
    if (!WritePart(zip, *part)) ok = false;  // every part is attempted
  }
  if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
  if (!ok) return 0;
  return writer.Commit() ? 1 : 0;
}

bool CXlsxZip::WritePart(void* zipHandle, CXmlsEntry& part) {
  zipFile zip = static_cast<zipFile>(zipHandle);

  // The stored name: the original bytes while the name is unchanged, else
  // ASCII as it is and anything else as UTF-8 with the UTF-8 flag.
  std::string name8;
  uLong flagBase = 0;
  if (part.m_hasOriginal || !part.m_originalName.empty()) {
    if (DecodeEntryName(part.m_originalName, part.m_originalUtf8Name) == part.m_fullName) {
      name8 = part.m_originalName;
      flagBase = part.m_originalUtf8Name ? kUtf8NameFlag : 0;
    }
  }
  if (name8.empty()) {
    name8 = cf::Utf16ToUtf8(part.m_fullName);
    flagBase = IsAscii(part.m_fullName) ? 0 : kUtf8NameFlag;
  }

  zip_fileinfo fi{};
  fi.dosDate = part.m_info.dosDate ? part.m_info.dosDate : kNewPartDosDate;
  fi.internal_fa = part.m_info.internal_fa;
  fi.external_fa = part.m_info.external_fa;
  const bool stored = part.GetCompressionMethod() == 0;
  const int method = stored ? 0 : Z_DEFLATED;
  const int level = stored ? 0 : 1;

  // Opens the entry; `raw` takes already compressed bytes.
  const auto openEntry = [&](bool raw, uint64_t size) {
    return zipOpenNewFileInZip4_64(zip, name8.c_str(), &fi, nullptr, 0, nullptr, 0, nullptr, method, level, raw ? 1 : 0,
                                   -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, flagBase,
                                   size >= 0xFFFFFFFFu ? 1 : 0) == ZIP_OK;
  };

  // Where the content comes from, first match wins.
  std::string content;
  CXlsTemporaryFile* written = (m_options & kOptionSaveWritten) ? part.m_parser.GetOutputFile() : nullptr;
  if (written && !written->GetName().empty()) {
    // A text whose writing failed anywhere must not be stored as the part.
    if (written->IsOpen() && !written->Close()) return false;
    if (written->HasFailed() || !cf::ReadWholeFile(written->GetName(), content)) return false;
  } else if (part.IsUnchangedSinceOpen()) {
    const ZPOS64_T size = part.m_info.uncompressed_size;
    if (!openEntry(true, size)) return false;
    bool ok = WriteInZip(zip, part.m_originalCompressed.data(), part.m_originalCompressed.size());
    if (zipCloseFileInZipRaw64(zip, size, part.m_info.crc) != ZIP_OK) ok = false;
    return ok;
  } else if (part.m_document) {
    if (part.m_document.Save(content) != S_OK) return false;
  } else {
    content.assign(reinterpret_cast<const char*>(part.m_raw.data()), part.m_rawCount);
  }

  if (!openEntry(false, content.size())) return false;
  bool ok = WriteInZip(zip, content.data(), content.size());
  if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
  return ok;
}

int CXlsxZip::CreateNew() {
  RemoveAll();
  const struct {
    const char16_t* name;
    std::u16string (*text)();
  } skeleton[] = {
      {u"[Content_Types].xml", GetNewBookContentTypesXml},
      {u"_rels/.rels", GetPackageRelationshipsXml},
      {u"docProps/app.xml", GetAppPropertiesXml},
      {u"docProps/core.xml", GetCorePropertiesXml},
      {u"xl/styles.xml", GetStylesXml},
      {u"xl/workbook.xml", GetWorkbookXml},
      {u"xl/_rels/workbook.xml.rels", GetEmptyRelationshipsXml},
      {u"xl/theme/theme1.xml", GetThemeXml},
  };
  for (const auto& s : skeleton) {
    if (!AddXmlEntry(s.name, s.text())) {
      RemoveAll();
      return 0;
    }
  }
  return 1;
}

CXmlsEntry* CXlsxZip::FindEntry(const char16_t* folder, std::u16string_view fileName) const {
  std::u16string key = folder ? std::u16string(folder) : std::u16string();
  key += fileName;
  for (const auto& part : m_parts) {
    if (!part->m_fullName.empty() && part->m_fullName == key) return part.get();
  }
  return nullptr;
}

namespace {

// The number right after `prefix` in a part name (0 when none), saturating.
int NumberAfter(const std::u16string& name, std::u16string_view prefix) {
  int value = 0;
  for (size_t i = prefix.size(); i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i) {
    const int digit = name[i] - u'0';
    value = value > (INT_MAX - 1 - digit) / 10 ? INT_MAX - 1 : value * 10 + digit;  // saturate
  }
  return value;
}

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = cf::AsciiLower(c);
  return out;
}

}  // namespace

int CXlsxZip::GetNextPartNumber(std::u16string_view prefix) const {
  // Asked again for every part a model adds: the answer for a prefix is kept
  // and moved on as parts are added, so that adding n parts stays linear.
  const std::u16string key = LowerAscii(prefix);
  if (auto it = m_nextNumbers.find(key); it != m_nextNumbers.end()) return it->second;
  int highest = 0;
  for (const auto& part : m_parts) {
    const std::u16string& name = part->m_fullName;
    if (cf::StartsWithNoCaseAscii(name, prefix)) highest = std::max(highest, NumberAfter(name, prefix));
  }
  m_nextNumbers.emplace(key, highest + 1);
  return highest + 1;
}

void CXlsxZip::AppendPart(std::unique_ptr<CXmlsEntry> part) {
  for (auto& [prefix, next] : m_nextNumbers) {
    if (cf::StartsWithNoCaseAscii(part->m_fullName, prefix))
      next = std::max(next, NumberAfter(part->m_fullName, prefix) + 1);
  }
  m_parts.push_back(std::move(part));
}

int CXlsxZip::RemoveEntry(CXmlsEntry* part) {
  auto it = std::find_if(m_parts.begin(), m_parts.end(), [part](const auto& p) { return p.get() == part; });
  if (it == m_parts.end()) return 0;
  m_parts.erase(it);
  m_nextNumbers.clear();  // the highest number may have gone with it
  return 1;
}

CXmlsEntry* CXlsxZip::AddXmlEntry(std::u16string_view fullName, std::u16string_view xmlText) {
  cf::xml::Document doc = cf::xml::Document::Create();
  if (doc.LoadXml(xmlText) != S_OK || !doc.DocumentElement()) return nullptr;
  auto part = std::make_unique<CXmlsEntry>(std::u16string(fullName));
  part->SetDocument(std::move(doc));
  AppendPart(std::move(part));
  return m_parts.back().get();
}

CXmlsEntry* CXlsxZip::CopyEntry(std::u16string_view fullName, const CXmlsEntry* source) {
  if (!source) return nullptr;
  if (!source->m_document) return AddBinaryEntry(fullName, source->GetRawBytes(), source->m_rawCount);
  std::string bytes;
  if (source->m_document.Save(bytes) != S_OK) return nullptr;
  cf::xml::Document doc = cf::xml::Document::Create();
  if (doc.Load(bytes.data(), bytes.size()) != S_OK) return nullptr;
  auto part = std::make_unique<CXmlsEntry>(std::u16string(fullName));
  part->SetDocument(std::move(doc));
  AppendPart(std::move(part));
  return m_parts.back().get();
}

CXmlsEntry* CXlsxZip::AddBinaryEntry(std::u16string_view fullName, const void* bytes, uint32_t count) {
  auto part = std::make_unique<CXmlsEntry>(std::u16string(fullName));
  part->SetRawBytes(bytes, count);
  AppendPart(std::move(part));
  return m_parts.back().get();
}
