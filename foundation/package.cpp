// The package in memory: reading a zip archive into parts and writing the
// parts back into a new archive.
//
// Parts are read in raw (still compressed) form and inflated here, so that
// the CRC is checked by us and the compressed bytes can be kept: a part that
// is saved unchanged is written back from them, byte for byte, without being
// inflated and deflated again. A part that is not XML is only checked at
// open (inflated through a small window); its bytes are inflated when first
// asked for.
//
// An archive is checked whole before any entry is inflated: its end record
// against the file, every entry's sizes against the file and the limits, its
// data against every other entry's, its name against the other names. What
// a header claims is never allocated on trust.
#include "foundation/package.h"

#include <fcntl.h>
#include <minizip/ioapi.h>
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <unordered_set>

#include "foundation/builtin_parts.h"
#include "foundation/encrypted_package.h"
#include "foundation/zip_memory.h"
#include "platform/crypto/crypto.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "platform/xml/document_check.h"

namespace {

// ------------------------------------------------------------ limits

constexpr uint64_t kMaxEntryLimit = static_cast<uint64_t>(INT_MAX) - 2;
uint64_t g_perEntryLimit = kMaxEntryLimit;
uint64_t g_totalLimit = CXlsxZip::kDefaultTotalLimit;

constexpr uint32_t kUtf8NameFlag = 0x800;  // general-purpose bit 11
constexpr uLong kNewPartDosDate = 0x00210000;  // 1980-01-01 00:00:00
constexpr size_t kWriteChunk = 1 << 20;

// Deflate cannot expand data more than about 1032 times: a larger claim is a
// damaged or hostile entry.
constexpr uint64_t kMaxDeflateRatio = 1032;
// An XML part is inflated into a buffer of at most this many times its
// compressed size at first, grown as the stream really gives more.
constexpr uint64_t kFirstInflateRatio = 32;
constexpr size_t kInflateWindow = 64 * 1024;

// ------------------------------------------------------------ zip records

constexpr uint32_t kEndSignature = 0x06054B50;          // PK 5 6
constexpr uint32_t kZip64EndSignature = 0x06064B50;     // PK 6 6
constexpr uint32_t kZip64LocatorSignature = 0x07064B50; // PK 6 7
constexpr uint32_t kLocalSignature = 0x04034B50;        // PK 3 4
constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralRecordSize = 46;  // before its name, extra field and comment
constexpr size_t kLocalRecordSize = 30;    // before its name and extra field

uint32_t Le16(const unsigned char* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) { return Le16(p) | (Le16(p + 2) << 16); }
uint64_t Le64(const unsigned char* p) { return uint64_t{Le32(p)} | (uint64_t{Le32(p + 4)} << 32); }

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

uLong Crc32(uLong crc, const void* data, size_t size) {
  const auto* p = static_cast<const Bytef*>(data);
  while (size > 0) {
    const uInt chunk = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
    crc = crc32(crc, p, chunk);
    p += chunk;
    size -= chunk;
  }
  return crc;
}

// Inflates raw deflate data that must give exactly `expected` bytes, and
// gives the CRC of what it gave. With `out`, the bytes are kept there: at
// first `initial` bytes are allocated (never more than `expected`), then the
// buffer grows with what the stream gives, so that a size a header claims is
// not allocated on trust. Without, they pass through a small window.
bool Inflate(std::string_view in, uint64_t expected, uLong& crc, std::string* out, uint64_t initial) {
  crc = crc32(0L, Z_NULL, 0);
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  unsigned char window[kInflateWindow];
  unsigned char probe;
  if (out) out->resize(static_cast<size_t>(std::min(expected, initial)));
  const auto* next = reinterpret_cast<const Bytef*>(in.data());
  size_t inLeft = in.size();
  uint64_t produced = 0;
  bool ok = false;
  for (;;) {
    // Where the next output goes; past the expected size a single probe
    // byte tells a stream that gives more than it declared.
    unsigned char* target;
    size_t room;
    if (produced == expected) {
      target = &probe;
      room = 1;
    } else if (out) {
      if (produced == out->size()) out->resize(static_cast<size_t>(std::min(expected, 2 * produced + kInflateWindow)));
      target = reinterpret_cast<unsigned char*>(out->data()) + produced;
      room = out->size() - static_cast<size_t>(produced);
    } else {
      target = window;
      room = static_cast<size_t>(std::min<uint64_t>(sizeof window, expected - produced));
    }
    const uInt inChunk = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
    const uInt outChunk = static_cast<uInt>(std::min<size_t>(room, UINT_MAX));
    zs.next_in = const_cast<Bytef*>(next);
    zs.avail_in = inChunk;
    zs.next_out = target;
    zs.avail_out = outChunk;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t given = outChunk - zs.avail_out;
    next += inChunk - zs.avail_in;
    inLeft -= inChunk - zs.avail_in;
    if (target == &probe) {
      if (given != 0) break;  // more data than declared
    } else {
      crc = Crc32(crc, target, given);
      produced += given;
    }
    if (rc == Z_STREAM_END) {
      ok = produced == expected;
      break;
    }
    // Z_BUF_ERROR: no progress is possible, the stream is cut short.
    if (rc != Z_OK) break;
  }
  inflateEnd(&zs);
  if (out && ok) out->resize(static_cast<size_t>(expected));
  return ok;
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

}  // namespace

// One raw-deflate stream (level 1) for all the parts of a save, reset for
// each: a stream made and ended per part costs more than deflating a small
// part does. The deflated bytes go into the open raw entry as they come.
struct CXlsxZip::PartDeflater {
  static constexpr size_t kOutSize = 65536;
  z_stream z{};
  bool ready = false;
  std::unique_ptr<char[]> out;
  uLong crc = 0;

  ~PartDeflater() {
    if (ready) deflateEnd(&z);
  }

  // Starts a part. False when zlib cannot.
  bool Begin() {
    if (!out) {
      out.reset(new (std::nothrow) char[kOutSize]);
      if (!out) return false;
    }
    if (!ready) {
      if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return false;
      ready = true;
    } else if (deflateReset(&z) != Z_OK) {
      return false;
    }
    crc = crc32(0, Z_NULL, 0);
    return true;
  }

  // The next bytes of the part (at most kWriteChunk), the last with `last`.
  bool Write(zipFile zip, const char* bytes, size_t count, bool last) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    z.avail_in = static_cast<uInt>(count);
    if (count) crc = crc32(crc, z.next_in, z.avail_in);
    do {
      z.next_out = reinterpret_cast<Bytef*>(out.get());
      z.avail_out = static_cast<uInt>(kOutSize);
      if (deflate(&z, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) return false;
      const size_t have = kOutSize - z.avail_out;
      if (have && !WriteInZip(zip, out.get(), have)) return false;
    } while (z.avail_out == 0);
    return true;
  }

  // A whole part held in memory.
  bool WriteAll(zipFile zip, const std::string& content) {
    size_t at = 0;
    do {
      const size_t n = std::min(content.size() - at, kWriteChunk);
      if (!Write(zip, content.data() + at, n, at + n == content.size())) return false;
      at += n;
    } while (at < content.size());
    return true;
  }
};

namespace {

// ------------------------------------------------------------ descriptor file functions

// minizip reads and writes through these over a descriptor we opened (and
// close) ourselves, so the file it works on is the one that was checked.
struct DescriptorStream {
  // minizip writes a header a field at a time and seeks back to finish each
  // entry's header: the bytes from `base` on are gathered here (a seek into
  // them costs nothing) and handed to the descriptor in large blocks.
  static constexpr size_t kGather = 1 << 18;
  static constexpr size_t kAhead = 1 << 16;

  int fd = -1;
  bool failed = false;
  std::string pending;  // the bytes at base .. base + size, not written yet
  int64_t base = 0;
  int64_t cur = -1;     // where the next byte goes; -1 until known
  int64_t kernel = -1;  // the descriptor's own position; -1 when not known
  std::string ahead;    // the bytes at aheadAt .., read ahead
  int64_t aheadAt = 0;

  explicit DescriptorStream(int descriptor) : fd(descriptor) {}

  bool Known() {
    if (cur >= 0) return true;
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) return false;
    cur = kernel = base = at;
    return true;
  }

  // The gathered bytes go to the descriptor; what follows starts at `cur`.
  bool Flush() {
    if (!pending.empty()) {
      if (kernel != base && lseek(fd, static_cast<off_t>(base), SEEK_SET) < 0) failed = true;
      if (!failed && !cf::WriteAll(fd, pending.data(), pending.size())) failed = true;
      kernel = failed ? -1 : base + static_cast<int64_t>(pending.size());
      pending.clear();
    }
    base = cur;
    return !failed;
  }
};

voidpf ZCALLBACK DescriptorOpen(voidpf opaque, const void* /*name*/, int /*mode*/) { return opaque; }

uLong ZCALLBACK DescriptorRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* s = static_cast<DescriptorStream*>(stream);
  if (!s->Known() || !s->Flush()) return 0;
  // minizip reads headers a byte at a time: small reads come from a block
  // read ahead.
  const auto inAhead = [&]() {
    return s->cur >= s->aheadAt && s->cur + static_cast<int64_t>(size) <= s->aheadAt + static_cast<int64_t>(s->ahead.size());
  };
  if (size < DescriptorStream::kAhead && !inAhead()) {
    s->ahead.resize(DescriptorStream::kAhead);
    ssize_t n;
    do {
      n = pread(s->fd, s->ahead.data(), s->ahead.size(), static_cast<off_t>(s->cur));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      s->ahead.clear();
      s->failed = true;
      return 0;
    }
    s->ahead.resize(static_cast<size_t>(n));
    s->aheadAt = s->cur;
  }
  if (inAhead() || (size < DescriptorStream::kAhead && s->cur >= s->aheadAt)) {
    // (A block shorter than asked for ends at the end of the file.)
    const size_t offset = static_cast<size_t>(s->cur - s->aheadAt);
    const size_t n = std::min<size_t>(size, s->ahead.size() - std::min(offset, s->ahead.size()));
    if (n) std::memcpy(buf, s->ahead.data() + offset, n);
    s->cur = s->base = s->cur + static_cast<int64_t>(n);
    return static_cast<uLong>(n);
  }
  for (;;) {
    const ssize_t n = pread(s->fd, buf, size, static_cast<off_t>(s->cur));
    if (n >= 0) {
      s->cur = s->base = s->cur + n;
      return static_cast<uLong>(n);
    }
    if (errno != EINTR) {
      s->failed = true;
      return 0;
    }
  }
}

uLong ZCALLBACK DescriptorWrite(voidpf, voidpf stream, const void* buf, uLong size) {
  auto* s = static_cast<DescriptorStream*>(stream);
  if (s->failed || !s->Known()) return 0;
  const int64_t end = s->base + static_cast<int64_t>(s->pending.size());
  if (s->cur < s->base || s->cur > end) {
    // Outside what is gathered: that goes first.
    if (!s->Flush()) return 0;
  }
  s->ahead.clear();
  const size_t offset = static_cast<size_t>(s->cur - s->base);
  if (offset + size > s->pending.size()) s->pending.resize(offset + size);
  std::memcpy(s->pending.data() + offset, buf, size);
  s->cur += static_cast<int64_t>(size);
  if (s->pending.size() >= DescriptorStream::kGather && !s->Flush()) return 0;
  return size;
}

ZPOS64_T ZCALLBACK DescriptorTell(voidpf, voidpf stream) {
  auto* s = static_cast<DescriptorStream*>(stream);
  return s->Known() ? static_cast<ZPOS64_T>(s->cur) : static_cast<ZPOS64_T>(-1);
}

long ZCALLBACK DescriptorSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<DescriptorStream*>(stream);
  if (offset > static_cast<ZPOS64_T>(INT64_MAX) || !s->Known()) return -1;
  const auto delta = static_cast<int64_t>(offset);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      s->cur = delta;
      return 0;
    case ZLIB_FILEFUNC_SEEK_CUR:
      if (delta > INT64_MAX - s->cur) return -1;
      s->cur += delta;
      return 0;
    case ZLIB_FILEFUNC_SEEK_END: {
      if (!s->Flush()) return -1;
      const off_t at = lseek(s->fd, static_cast<off_t>(delta), SEEK_END);
      if (at < 0) {
        s->kernel = -1;
        return -1;
      }
      s->cur = s->kernel = s->base = at;
      return 0;
    }
    default:
      return -1;
  }
}

// The descriptor's owner closes it; what is gathered goes out now.
int ZCALLBACK DescriptorClose(voidpf, voidpf stream) {
  return static_cast<DescriptorStream*>(stream)->Flush() ? 0 : -1;
}

int ZCALLBACK DescriptorError(voidpf, voidpf stream) { return static_cast<DescriptorStream*>(stream)->failed ? 1 : 0; }

zlib_filefunc64_def DescriptorFunctions(DescriptorStream& stream) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = DescriptorOpen;
  functions.zread_file = DescriptorRead;
  functions.zwrite_file = DescriptorWrite;
  functions.ztell64_file = DescriptorTell;
  functions.zseek64_file = DescriptorSeek;
  functions.zclose_file = DescriptorClose;
  functions.zerror_file = DescriptorError;
  functions.opaque = &stream;
  return functions;
}

// ------------------------------------------------------------ the workbook test

// The content types of a workbook's main part: a package declaring none of
// them (a presentation named ".xlsx", say) is not a workbook.
bool IsWorkbookContentType(std::u16string_view type) {
  static constexpr std::u16string_view kTypes[] = {
      u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
      u"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml",
      u"application/vnd.ms-excel.sheet.macroEnabled.main+xml",
      u"application/vnd.ms-excel.template.macroEnabled.main+xml",
      u"application/vnd.ms-excel.addin.macroEnabled.main+xml",
  };
  return std::any_of(std::begin(kTypes), std::end(kTypes),
                     [&](std::u16string_view known) { return cf::EqualsNoCaseAscii(type, known); });
}

bool DeclaresWorkbook(const CXmlsEntry* contentTypes) {
  if (!contentTypes || !contentTypes->IsXml() || contentTypes->GetRoot().LocalName() != u"Types") return false;
  std::u16string type;
  for (const auto& child : contentTypes->GetRoot().Children()) {
    const std::u16string name = child.LocalName();
    if ((name == u"Override" || name == u"Default") && child.GetAttribute(u"ContentType", type) == S_OK &&
        IsWorkbookContentType(type))
      return true;
  }
  return false;
}

// The same over the text of a well-formed part.
bool DeclaresWorkbookInText(std::string_view bytes) {
  CQorXml parser(bytes.data(), bytes.size());
  if (!parser.BeginParse() || !parser.ReadNext(0)) return false;
  const XmlToken& root = parser.GetToken();
  const auto localName = [](std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
  };
  if (!root.IsTag() || root.GetKind() != XmlToken::kStartTag || localName(root.GetRawName()) != "Types") return false;
  const int32_t childDepth = root.GetDepth() + 1;
  while (parser.ReadNext(1)) {
    const XmlToken& t = parser.GetToken();
    if (t.GetDepth() < childDepth) break;
    if (t.GetDepth() != childDepth || !t.IsTag()) continue;
    const std::string_view name = localName(t.GetRawName());
    if (name != "Override" && name != "Default") continue;
    for (uint32_t i = 0; i < t.GetAttributeCount(); ++i) {
      if (parser.GetAttribute(static_cast<int>(i)) && parser.GetAttributeName() == u"ContentType" &&
          IsWorkbookContentType(parser.GetAttributeValue()))
        return true;
    }
  }
  return false;
}

PackageError FromDecryptResult(DecryptResult result) {
  switch (result) {
    case DecryptResult::Ok:
      return PackageError::None;
    case DecryptResult::NotCompoundFile:
    case DecryptResult::NotEncryptedPackage:
      return PackageError::NotZip;
    case DecryptResult::DamagedFile:
      return PackageError::DamagedArchive;
    case DecryptResult::UnsupportedEncryption:
      return PackageError::UnsupportedEncryption;
    case DecryptResult::WrongPassword:
      return PackageError::WrongPassword;
    case DecryptResult::TooLarge:
      return PackageError::TooLarge;
    case DecryptResult::OutOfMemory:
      return PackageError::OutOfMemory;
  }
  return PackageError::DamagedArchive;
}

}  // namespace

// ================================================================ CXmlsEntry

CXmlsEntry::CXmlsEntry(std::u16string fullName)
    : m_fullName(std::move(fullName)), m_fileName(FileNameOf(m_fullName)) {
  m_info.compression_method = Z_DEFLATED;
}

CXmlsEntry::~CXmlsEntry() = default;

void CXmlsEntry::SetRawBytes(const void* bytes, uint32_t count) {
  // An XML part keeps being saved from its DOM, which needs the original
  // bytes to be built.
  if (m_documentPending) BuildDocument();
  m_raw.assign(static_cast<size_t>(count) + 2, '\0');
  if (count) std::memcpy(m_raw.data(), bytes, count);
  m_rawCount = count;
  m_hasOriginal = false;
  m_originalCompressed.clear();
  m_hashKnown = false;
  Changed();
}

std::u16string_view CXmlsEntry::GetRootLocalName() const {
  const std::u16string_view name(m_rootName);
  const size_t colon = name.find(u':');
  return colon == std::u16string_view::npos ? name : name.substr(colon + 1);
}

void CXmlsEntry::Changed() const {
  if (m_owner) m_owner->Reindex(*this, false);
}

bool CXmlsEntry::BytesHash(uint64_t& hash) const {
  if (!m_hashKnown) {
    const uint8_t* data = GetRawBytes();
    if (!data && m_rawCount > 0) return false;
    const char* text = data ? reinterpret_cast<const char*>(data) : "";
    m_hash = std::hash<std::string_view>()(std::string_view(text, m_rawCount));
    m_hashKnown = true;
  }
  hash = m_hash;
  return true;
}

bool CXmlsEntry::GetTextAsRead(std::string& holder, std::string_view& text) const {
  if (!m_xml || !m_documentPending) return false;
  try {
    return OriginalBytes(holder, text);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CXmlsEntry::OriginalBytes(std::string& holder, std::string_view& bytes) const {
  if (!m_hasOriginal) return false;
  if (GetCompressionMethod() == 0) {
    bytes = m_originalCompressed;
    return true;
  }
  // Checked at open: the stream gives exactly these bytes.
  const uint64_t size = m_info.uncompressed_size;
  holder.reserve(static_cast<size_t>(size) + 2);
  uLong crc;
  if (!Inflate(m_originalCompressed, size, crc, &holder, size)) return false;
  bytes = holder;
  return true;
}

bool CXmlsEntry::EnsureRawBytes() const {
  if (!m_raw.empty() || m_rawCount == 0) return true;
  try {
    std::string holder;
    std::string_view bytes;
    if (!OriginalBytes(holder, bytes)) return false;
    if (bytes.data() != holder.data()) holder.assign(bytes);
    holder.append(2, '\0');
    m_raw = std::move(holder);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

const uint8_t* CXmlsEntry::GetRawBytes() const {
  if (!EnsureRawBytes() || m_raw.empty()) return nullptr;
  return reinterpret_cast<const uint8_t*>(m_raw.data());
}

uint32_t CXmlsEntry::GetRawCount() const { return EnsureRawBytes() ? m_rawCount : 0; }

const cf::xml::Document& CXmlsEntry::GetDocument() const {
  if (m_documentPending) BuildDocument();
  return m_document;
}

const cf::xml::Node& CXmlsEntry::GetRoot() const {
  if (m_documentPending) BuildDocument();
  return m_root;
}

const XmlPartShape& CXmlsEntry::GetShape() const {
  if (m_shapeKnown || !m_xml) return m_shape;
  m_shapeKnown = true;
  // Without the quick check's answer the DOM is there already: walked with
  // a stack of its own, as deep as it is.
  const cf::xml::Node& root = GetRoot();
  uint32_t depth = 0;
  for (cf::xml::Node n = root; n;) {
    if (n.Type() == cf::xml::NODE_ELEMENT) {
      ++depth;
      ++m_shape.elements;
      m_shape.depth = std::max(m_shape.depth, depth);
      for (const cf::xml::Node& a : n.Attributes())
        m_shape.longestValue = std::max<uint64_t>(m_shape.longestValue, a.Value().size());
      if (cf::xml::Node child = n.FirstChild()) {
        n = child;
        continue;
      }
      --depth;
    }
    // The next node in document order after n's subtree.
    while (n && n != root && !n.NextSibling()) {
      n = n.Parent();
      if (n && n.Type() == cf::xml::NODE_ELEMENT) --depth;
    }
    if (!n || n == root) break;
    n = n.NextSibling();
  }
  return m_shape;
}

void CXmlsEntry::SetDocument(cf::xml::Document document) const {
  m_document = std::move(document);
  m_root = m_document.DocumentElement();
  m_rootName = m_root ? m_root.Name() : std::u16string();
  m_namespace = m_root ? m_root.NamespaceUri() : std::u16string();
  m_xml = !m_root.IsNull();
  m_documentPending = false;
}

void CXmlsEntry::BuildDocument() const {
  m_documentPending = false;
  try {
    std::string holder;
    std::string_view bytes;
    cf::xml::Document doc = cf::xml::Document::Create();
    if (OriginalBytes(holder, bytes) && doc.Load(bytes.data(), bytes.size()) == S_OK && doc.DocumentElement()) {
      SetDocument(std::move(doc));
      Changed();
      return;
    }
  } catch (const std::bad_alloc&) {
  }
  // Found well-formed at open, and still not loaded (memory ran out): from
  // now on a part of bytes, as one the DOM refuses, saved unchanged.
  m_xml = false;
  m_rootName.clear();
  m_namespace.clear();
  m_rawCount = static_cast<uint32_t>(m_info.uncompressed_size);
  Changed();
}

bool CXmlsEntry::IsUnchangedSinceOpen() const {
  if (!m_hasOriginal) return false;
  if (m_document && m_document.IsModified()) return false;
  return true;
}

// ================================================================ errors

const char* PackageErrorText(PackageError error) {
  switch (error) {
    case PackageError::None:
      return "no error";
    case PackageError::NoSuchFile:
      return "no such file";
    case PackageError::NotRegularFile:
      return "not a regular file";
    case PackageError::CannotRead:
      return "the file cannot be read";
    case PackageError::EmptyFile:
      return "the file is empty";
    case PackageError::NotZip:
      return "not a zip package";
    case PackageError::DamagedArchive:
      return "damaged archive";
    case PackageError::NotWorkbookPackage:
      return "not a workbook package";
    case PackageError::PasswordNeeded:
      return "encrypted: a password is needed";
    case PackageError::WrongPassword:
      return "wrong password";
    case PackageError::UnsupportedEncryption:
      return "encrypted with a method that is not supported";
    case PackageError::UnsupportedCompression:
      return "a part is compressed with a method that is not supported";
    case PackageError::TooLarge:
      return "too large";
    case PackageError::DuplicateNames:
      return "duplicate part names";
    case PackageError::InvalidPartName:
      return "a part name holds a NUL byte";
    case PackageError::OutOfMemory:
      return "not enough memory";
    case PackageError::NotOpened:
      return "the package did not open, so there is nothing to save";
    case PackageError::ReadOnlyTarget:
      return "the file is read-only";
    case PackageError::CannotWrite:
      return "the file cannot be written";
  }
  return "unknown error";
}

// ================================================================ CXlsxZip

// What an archive is read from: a file we hold open, or decrypted bytes.
struct CXlsxZip::Source {
  int fd = -1;
  std::string_view memory;
  uint64_t size = 0;

  bool ReadAt(uint64_t offset, void* buffer, size_t count) const {
    if (offset > size || count > size - offset) return false;
    if (fd >= 0) return cf::ReadAt(fd, offset, buffer, count);
    if (count) std::memcpy(buffer, memory.data() + offset, count);
    return true;
  }
};

// One entry as its central record describes it, checked before any data is read.
struct CXlsxZip::EntryPlan {
  unz_file_info64 info{};
  std::string name8;
  std::u16string name;
  bool utf8Name = false;
  uint64_t dataStart = 0;  // where its compressed data begins in the archive
};

namespace {

// The central directory as the end records describe it.
struct ArchiveEnd {
  uint64_t entries = 0;
  uint32_t commentLength = 0;
  uint64_t directoryStart = 0;  // where the directory begins in the archive
  uint64_t directorySize = 0;
};

// Finds the end record where zip readers look for it (the last signature in
// the final 64 KiB or so) and checks it against the archive: complete with
// its comment, one disk, and a directory that ends where the end records
// begin. An archive that lists no entries holds nothing else.
template <typename Source>
PackageError ReadArchiveEnd(const Source& source, ArchiveEnd& end) {
  const uint64_t searched = std::min<uint64_t>(source.size, kEndRecordSize + 0xFFFF + kZip64LocatorSize);
  const uint64_t tailStart = source.size - searched;
  std::string tailBytes(static_cast<size_t>(searched), '\0');
  if (!source.ReadAt(tailStart, tailBytes.data(), tailBytes.size())) return PackageError::CannotRead;
  const auto* tail = reinterpret_cast<const unsigned char*>(tailBytes.data());
  size_t at = std::string::npos;
  for (size_t i = tailBytes.size() >= 4 ? tailBytes.size() - 4 + 1 : 0; i-- > 0;) {
    if (Le32(tail + i) == kEndSignature) {
      at = i;
      break;
    }
  }
  if (at == std::string::npos) {
    unsigned char head[4];
    const bool local = source.ReadAt(0, head, 4) && Le32(head) == kLocalSignature;
    return local ? PackageError::DamagedArchive : PackageError::NotZip;
  }
  if (tailBytes.size() - at < kEndRecordSize) return PackageError::DamagedArchive;
  const unsigned char* record = tail + at;
  if (tailBytes.size() - at - kEndRecordSize < Le16(record + 20)) return PackageError::DamagedArchive;
  if (Le16(record + 4) != 0 || Le16(record + 6) != 0 || Le16(record + 8) != Le16(record + 10))
    return PackageError::DamagedArchive;
  uint64_t entries = Le16(record + 10);
  uint64_t directorySize = Le32(record + 12);
  uint64_t directoryEnd = tailStart + at;
  if (at >= kZip64LocatorSize && Le32(record - kZip64LocatorSize) == kZip64LocatorSignature) {
    const unsigned char* locator = record - kZip64LocatorSize;
    const uint64_t end64 = Le64(locator + 8);
    const uint64_t locatorAt = directoryEnd - kZip64LocatorSize;
    unsigned char end64Record[kZip64EndSize];
    if (locatorAt < kZip64EndSize || end64 > locatorAt - kZip64EndSize ||
        !source.ReadAt(end64, end64Record, sizeof end64Record) || Le32(end64Record) != kZip64EndSignature ||
        Le64(end64Record + 24) != Le64(end64Record + 32))
      return PackageError::DamagedArchive;
    entries = Le64(end64Record + 32);
    directorySize = Le64(end64Record + 40);
    directoryEnd = end64;
  }
  if (directorySize > directoryEnd) return PackageError::DamagedArchive;
  end.entries = entries;
  end.commentLength = Le16(record + 20);
  end.directorySize = directorySize;
  end.directoryStart = directoryEnd - directorySize;
  // No entries listed while bytes come before the directory: the counts are
  // damaged, and reading it as empty would lose every part.
  if (entries == 0 && (directorySize != 0 || end.directoryStart != 0)) return PackageError::DamagedArchive;
  return PackageError::None;
}

struct ZipReader {
  unzFile zip;
  ~ZipReader() {
    if (zip) unzClose(zip);
  }
};

struct DescriptorCloser {
  int fd;
  ~DescriptorCloser() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

CXlsxZip::CXlsxZip() = default;
CXlsxZip::~CXlsxZip() = default;

void CXlsxZip::SetSizeLimits(uint64_t perEntry, uint64_t total) {
  g_perEntryLimit = std::min(perEntry, kMaxEntryLimit);
  g_totalLimit = total;
}

void CXlsxZip::RemoveAll() {
  m_parts.clear();
  m_nextNumbers.clear();
  m_byName.clear();
  m_byLowerName.clear();
  m_byRoot.clear();
  m_bySize.clear();
}

int CXlsxZip::Open(std::u16string_view path, const char16_t* password) {
  RemoveAll();
  m_entryCount = m_commentLength = 0;
  m_decrypted = false;
  PackageError error;
  try {
    error = OpenPackage(PathToUtf8(path), password);
  } catch (const std::bad_alloc&) {
    error = PackageError::OutOfMemory;
  }
  m_lastError = error;
  m_openFailed = error != PackageError::None;
  if (m_openFailed) {
    RemoveAll();
    m_entryCount = m_commentLength = 0;
    m_decrypted = false;
    return 0;
  }
  return 1;
}

PackageError CXlsxZip::OpenPackage(const std::string& path, const char16_t* password) {
  int fd = -1;
  uint64_t size = 0;
  switch (cf::OpenFileForReading(path, fd, size)) {
    case cf::FileReadOpen::Ok:
      break;
    case cf::FileReadOpen::NoSuchFile:
      return PackageError::NoSuchFile;
    case cf::FileReadOpen::NotRegularFile:
      return PackageError::NotRegularFile;
    case cf::FileReadOpen::CannotRead:
      return PackageError::CannotRead;
  }
  DescriptorCloser closer{fd};
  if (size == 0) return PackageError::EmptyFile;
  if (IsCompoundFile(path)) return OpenEncrypted(path, password);
  Source source;
  source.fd = fd;
  source.size = size;
  return ReadArchive(source);
}

PackageError CXlsxZip::OpenEncrypted(const std::string& path, const char16_t* password) {
  if (!password) {
    const DecryptResult check = CheckEncryptedPackage(path);
    return check == DecryptResult::Ok ? PackageError::PasswordNeeded : FromDecryptResult(check);
  }
  // An encrypted package is decrypted in memory and read from there: the
  // plaintext never reaches a file, and it is wiped when done.
  std::string zipBytes;
  const DecryptResult result = DecryptPackage(path, password, zipBytes);
  if (result != DecryptResult::Ok) return FromDecryptResult(result);
  m_decrypted = true;
  Source source;
  source.memory = zipBytes;
  source.size = zipBytes.size();
  PackageError error;
  try {
    error = ReadArchive(source);
  } catch (const std::bad_alloc&) {
    error = PackageError::OutOfMemory;
  }
  cf::Wipe(zipBytes.data(), zipBytes.size());
  return error;
}

PackageError CXlsxZip::ReadArchive(const Source& source) {
  ArchiveEnd end;
  PackageError error = ReadArchiveEnd(source, end);
  if (error != PackageError::None) return error;
  if (end.entries == 0) {
    m_commentLength = end.commentLength;  // minizip does not open an archive without entries
    return CheckWorkbook();
  }

  DescriptorStream stream(source.fd);
  zlib_filefunc64_def functions = DescriptorFunctions(stream);
  ZipReader reader{source.fd >= 0 ? unzOpen2_64("package", &functions) : OpenZipInMemory(source.memory)};
  if (!reader.zip) return PackageError::DamagedArchive;
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(reader.zip, &global) != UNZ_OK || global.number_entry != end.entries)
    return PackageError::DamagedArchive;
  m_entryCount = static_cast<uint32_t>(std::min<ZPOS64_T>(global.number_entry, UINT32_MAX));
  m_commentLength = static_cast<uint32_t>(global.size_comment);

  std::vector<EntryPlan> plan;
  error = PlanEntries(reader.zip, end.directoryStart, plan);
  if (error != PackageError::None) return error;
  if (plan.size() != end.entries) return PackageError::DamagedArchive;
  // The records must fill the directory: fewer entries than it holds would
  // drop parts unseen.
  uint64_t directoryBytes = 0;
  for (const EntryPlan& entry : plan)
    directoryBytes += kCentralRecordSize + entry.info.size_filename + entry.info.size_file_extra +
                      entry.info.size_file_comment;
  if (directoryBytes != end.directorySize) return PackageError::DamagedArchive;

  for (const EntryPlan& entry : plan) {
    error = ReadEntry(source, entry);
    if (error != PackageError::None) return error;
  }
  return CheckWorkbook();
}

PackageError CXlsxZip::PlanEntries(unzFile zip, uint64_t directoryStart, std::vector<EntryPlan>& plan) {
  std::unordered_set<std::u16string> names;
  // The extent of every entry so far, from the least its local header takes
  // to the end of its data, by start; they never overlap.
  std::map<uint64_t, uint64_t> extents;
  uint64_t totalSize = 0;
  int rc = unzGoToFirstFile(zip);
  for (; rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    EntryPlan entry;
    unz_file_info64& info = entry.info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
      return PackageError::DamagedArchive;
    entry.name8.assign(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(zip, &info, entry.name8.data(), static_cast<uLong>(entry.name8.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK)
      return PackageError::DamagedArchive;
    // A name cut at a NUL when saved would be another name: refuse it.
    if (entry.name8.find('\0') != std::string::npos) return PackageError::InvalidPartName;
    if (info.flag & 1) return PackageError::UnsupportedEncryption;  // zip-encrypted entries are not part of a package
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
      return PackageError::UnsupportedCompression;
    if (info.uncompressed_size > g_perEntryLimit || info.compressed_size > g_perEntryLimit)
      return PackageError::TooLarge;
    if (info.compression_method == 0 ? info.compressed_size != info.uncompressed_size
                                     : info.uncompressed_size > info.compressed_size * kMaxDeflateRatio + 1024)
      return PackageError::DamagedArchive;
    entry.utf8Name = (info.flag & kUtf8NameFlag) != 0;
    entry.name = DecodeEntryName(entry.name8, entry.utf8Name);
    if (!names.insert(entry.name).second) return PackageError::DuplicateNames;

    // Opening the entry raw checks its local header against the record and
    // tells where its data begins; nothing is read yet.
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) return PackageError::DamagedArchive;
    entry.dataStart = unzGetCurrentFileZStreamPos64(zip);
    unzCloseCurrentFile(zip);
    // Data must lie before the directory, and apart from every other
    // entry's: several records over one local entry (or a header inside
    // another's data) would be inflated again and again.
    const uint64_t headerBytes = kLocalRecordSize + entry.name8.size();
    if (entry.dataStart < headerBytes || entry.dataStart > directoryStart ||
        info.compressed_size > directoryStart - entry.dataStart)
      return PackageError::DamagedArchive;
    const uint64_t first = entry.dataStart - headerBytes, last = entry.dataStart + info.compressed_size;
    const auto next = extents.lower_bound(first);
    if (next != extents.end() && next->first < last) return PackageError::DamagedArchive;
    if (next != extents.begin() && std::prev(next)->second > first) return PackageError::DamagedArchive;
    extents.emplace(first, last);

    totalSize += info.uncompressed_size;
    if (totalSize > g_totalLimit) return PackageError::TooLarge;
    plan.push_back(std::move(entry));
  }
  return rc == UNZ_END_OF_LIST_OF_FILE ? PackageError::None : PackageError::DamagedArchive;
}

PackageError CXlsxZip::ReadEntry(const Source& source, const EntryPlan& entry) {
  const unz_file_info64& info = entry.info;
  // The size was checked against the archive: this is what the file holds.
  std::string compressed(static_cast<size_t>(info.compressed_size), '\0');
  if (!source.ReadAt(entry.dataStart, compressed.data(), compressed.size())) return PackageError::DamagedArchive;

  auto part = std::make_unique<CXmlsEntry>(entry.name);
  part->m_info = info;
  part->m_originalName = entry.name8;
  part->m_originalUtf8Name = entry.utf8Name;
  const bool stored = info.compression_method == 0;

  bool isXml = false;
  uLong crc = 0;
  if (IsXmlName(entry.name8)) {
    std::string inflated;
    if (stored) {
      crc = Crc32(crc32(0L, Z_NULL, 0), compressed.data(), compressed.size());
    } else if (!Inflate(compressed, info.uncompressed_size, crc, &inflated,
                        compressed.size() * kFirstInflateRatio + kInflateWindow)) {
      return PackageError::DamagedArchive;
    }
    if (crc != info.crc) return PackageError::DamagedArchive;
    const std::string_view data = stored ? std::string_view(compressed) : std::string_view(inflated);
    // A part the quick check finds well-formed gets its DOM when asked for;
    // what the check cannot tell, the DOM decides now.
    cf::xml::DocumentCheck check = cf::xml::CheckDocument(data);
    part->m_shape.bytes = data.size();
    if (check.wellFormed) {
      part->m_xml = part->m_documentPending = true;
      part->m_rootName = std::move(check.rootName);
      part->m_namespace = std::move(check.rootNamespace);
      part->m_shape.elements = check.elements;
      part->m_shape.depth = check.depth;
      part->m_shape.longestValue = check.longestValue;
      part->m_shapeKnown = true;
    } else {
      cf::xml::Document doc = cf::xml::Document::Create();
      if (doc.Load(data.data(), data.size()) == S_OK && doc.DocumentElement()) part->SetDocument(std::move(doc));
    }
    isXml = part->m_xml;
    if (isXml && (m_options & kOptionStreamParts) && IsStreamedFileName(part->m_fileName)) {
      // The inflated text goes to the parser as it is, and lives only until
      // the part is read. Text that is not valid UTF-8 stays with its DOM only.
      if (stored) {
        part->m_parser.Load(data.data(), data.size());
      } else {
        part->m_parser.Load(std::move(inflated));
      }
    }
    // An XML part that does not parse (or carries a DTD) is kept as bytes, so
    // that what refers to it still finds it and it is saved unchanged.
  } else {
    // Checked through a window, not held: the compressed bytes serve the
    // save, and the bytes are inflated when someone asks for them.
    if (stored) {
      crc = Crc32(crc32(0L, Z_NULL, 0), compressed.data(), compressed.size());
    } else if (!Inflate(compressed, info.uncompressed_size, crc, nullptr, 0)) {
      return PackageError::DamagedArchive;
    }
    if (crc != info.crc) return PackageError::DamagedArchive;
  }
  if (!isXml) part->m_rawCount = static_cast<uint32_t>(info.uncompressed_size);
  part->m_originalCompressed = std::move(compressed);
  part->m_hasOriginal = true;
  AppendPart(std::move(part));
  return PackageError::None;
}

PackageError CXlsxZip::CheckWorkbook() const {
  const CXmlsEntry* types = FindEntry(nullptr, u"[Content_Types].xml");
  // A part without its DOM yet is looked at in its text: a content-types
  // part of millions of elements is answered without a tree of them.
  std::string holder;
  std::string_view bytes;
  const bool declares = types && types->m_documentPending && types->OriginalBytes(holder, bytes)
                            ? DeclaresWorkbookInText(bytes)
                            : DeclaresWorkbook(types);
  return declares ? PackageError::None : PackageError::NotWorkbookPackage;
}

int CXlsxZip::Save(std::u16string_view path) {
  // A package whose open failed is empty: saving it over the file it came
  // from would wipe that file.
  if (m_openFailed) {
    m_lastError = PackageError::NotOpened;
    return 0;
  }
  m_lastError = PackageError::CannotWrite;
  cf::AtomicFileWriter writer;
  if (!writer.Begin(PathToUtf8(path), m_decrypted)) {
    if (writer.Error() == cf::FileWriteError::ReadOnlyTarget) m_lastError = PackageError::ReadOnlyTarget;
    return 0;
  }
  DescriptorStream stream(writer.Descriptor());
  zlib_filefunc64_def functions = DescriptorFunctions(stream);
  zipFile zip = zipOpen2_64("package", APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip) return 0;
  bool ok = true;
  PartDeflater deflater;
  for (auto& part : m_parts) {
    if (!WritePart(zip, *part, deflater)) ok = false;  // every part is attempted
  }
  if (zipClose(zip, nullptr) != ZIP_OK || !stream.Flush()) ok = false;
  if (!ok || !writer.Commit()) return 0;
  m_lastError = PackageError::None;
  return 1;
}

bool CXlsxZip::WritePart(void* zipHandle, CXmlsEntry& part, PartDeflater& deflater) {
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
    if (written->HasFailed()) return false;
    // Deflated as it is read, a chunk at a time: never held whole.
    int fd = -1;
    uint64_t size = 0;
    if (cf::OpenFileForReading(written->GetName(), fd, size) != cf::FileReadOpen::Ok) return false;
    DescriptorCloser closer{fd};
    if (!openEntry(!stored, size)) return false;
    std::unique_ptr<char[]> chunk(new (std::nothrow) char[kWriteChunk]);
    bool ok = chunk != nullptr && (stored || deflater.Begin());
    uint64_t at = 0;
    do {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kWriteChunk, size - at));
      ok = ok && cf::ReadAt(fd, at, chunk.get(), n) &&
           (stored ? WriteInZip(zip, chunk.get(), n) : deflater.Write(zip, chunk.get(), n, at + n == size));
      at += n;
    } while (ok && at < size);
    if ((stored ? zipCloseFileInZip(zip) : zipCloseFileInZipRaw64(zip, size, deflater.crc)) != ZIP_OK) ok = false;
    return ok;
  } else if (part.IsUnchangedSinceOpen()) {
    const ZPOS64_T size = part.m_info.uncompressed_size;
    if (!openEntry(true, size)) return false;
    bool ok = WriteInZip(zip, part.m_originalCompressed.data(), part.m_originalCompressed.size());
    if (zipCloseFileInZipRaw64(zip, size, part.m_info.crc) != ZIP_OK) ok = false;
    return ok;
  } else if (part.IsXml() && part.GetDocument()) {
    if (part.m_document.Save(content) != S_OK) return false;
  } else {
    if (!part.EnsureRawBytes()) return false;
    content.assign(part.m_raw.data(), part.m_rawCount);
  }

  if (stored) {
    if (!openEntry(false, content.size())) return false;
    bool ok = WriteInZip(zip, content.data(), content.size());
    if (zipCloseFileInZip(zip) != ZIP_OK) ok = false;
    return ok;
  }
  if (!openEntry(true, content.size())) return false;
  bool ok = deflater.Begin() && deflater.WriteAll(zip, content);
  if (zipCloseFileInZipRaw64(zip, content.size(), deflater.crc) != ZIP_OK) ok = false;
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
  m_openFailed = m_decrypted = false;
  m_lastError = PackageError::None;
  return 1;
}

CXmlsEntry* CXlsxZip::FindEntry(const char16_t* folder, std::u16string_view fileName) const {
  std::u16string key = folder ? std::u16string(folder) : std::u16string();
  key += fileName;
  if (key.empty()) return nullptr;
  const auto it = m_byName.find(key);
  return it == m_byName.end() ? nullptr : it->second;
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

CXmlsEntry* CXlsxZip::FindEntryNoCase(std::u16string_view fullName) const {
  if (fullName.empty()) return nullptr;
  const auto it = m_byLowerName.find(LowerAscii(fullName));
  return it == m_byLowerName.end() ? nullptr : it->second;
}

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
  m_byName.emplace(part->m_fullName, part.get());
  m_byLowerName.emplace(LowerAscii(part->m_fullName), part.get());
  part->m_owner = this;
  part->m_sequence = m_nextSequence++;
  m_parts.push_back(std::move(part));
  Reindex(*m_parts.back(), false);
}

void CXlsxZip::Reindex(const CXmlsEntry& part, bool drop) {
  CXmlsEntry* const entry = const_cast<CXmlsEntry*>(&part);
  const auto before = [](const CXmlsEntry* a, const CXmlsEntry* b) { return a->m_sequence < b->m_sequence; };
  // Parts come in at the end, so that a list grows at its back; a part
  // whose state changes in place goes where package order puts it.
  const auto insert = [&](std::vector<CXmlsEntry*>& list) {
    if (list.empty() || before(list.back(), entry)) {
      list.push_back(entry);
    } else {
      list.insert(std::lower_bound(list.begin(), list.end(), entry, before), entry);
    }
  };
  const auto erase = [&](auto& index, const auto& key) {
    const auto found = index.find(key);
    if (found == index.end()) return;
    std::vector<CXmlsEntry*>& list = found->second;
    const auto at = std::lower_bound(list.begin(), list.end(), entry, before);
    if (at != list.end() && *at == entry) list.erase(at);
    if (list.empty()) index.erase(found);
  };
  const bool rootWanted = !drop && part.m_xml;
  const std::u16string_view root = part.GetRootLocalName();
  if (part.m_rootIndexed && (!rootWanted || part.m_indexedRoot != root)) {
    erase(m_byRoot, part.m_indexedRoot);
    part.m_rootIndexed = false;
  }
  if (rootWanted && !part.m_rootIndexed) {
    part.m_indexedRoot.assign(root);
    insert(m_byRoot[part.m_indexedRoot]);
    part.m_rootIndexed = true;
  }
  const int64_t size = !drop && !part.m_xml ? int64_t{part.m_rawCount} : -1;
  if (part.m_indexedSize != size) {
    if (part.m_indexedSize >= 0) erase(m_bySize, static_cast<uint32_t>(part.m_indexedSize));
    if (size >= 0) insert(m_bySize[static_cast<uint32_t>(size)]);
    part.m_indexedSize = size;
  }
}

const std::vector<CXmlsEntry*>& CXlsxZip::GetPartsByRoot(std::u16string_view rootLocalName) const {
  static const std::vector<CXmlsEntry*> kNone;
  const auto found = m_byRoot.find(std::u16string(rootLocalName));
  return found == m_byRoot.end() ? kNone : found->second;
}

std::vector<CXmlsEntry*> CXlsxZip::FindEqualBinaryParts(const void* bytes, uint32_t count) const {
  std::vector<CXmlsEntry*> equal;
  const auto found = m_bySize.find(count);
  if (found == m_bySize.end() || (!bytes && count > 0)) return equal;
  const std::string_view wanted(static_cast<const char*>(bytes ? bytes : ""), count);
  const uint64_t hash = std::hash<std::string_view>()(wanted);
  for (CXmlsEntry* part : found->second) {
    uint64_t partHash = 0;
    if (!part->BytesHash(partHash) || partHash != hash) continue;
    const uint8_t* data = part->GetRawBytes();
    if (count == 0 || (data && std::memcmp(data, wanted.data(), count) == 0)) equal.push_back(part);
  }
  return equal;
}

namespace {

// Drops `part`, which has just left `parts`, from a name index under `key`
// (its name, or the name in lower case with `noCase`): the next part of
// that name, if any, is found from now on, as a walk in package order would
// find it.
void Unindex(std::unordered_map<std::u16string, CXmlsEntry*>& index, const std::u16string& key,
             const CXmlsEntry* part, const std::vector<std::unique_ptr<CXmlsEntry>>& parts, bool noCase) {
  const auto found = index.find(key);
  if (found == index.end() || found->second != part) return;
  index.erase(found);
  for (const auto& other : parts) {
    const std::u16string& name = other->GetFullName();
    if (noCase ? cf::EqualsNoCaseAscii(name, key) : name == key) {
      index.emplace(key, other.get());
      break;
    }
  }
}

}  // namespace

int CXlsxZip::RemoveEntry(CXmlsEntry* part) {
  auto it = std::find_if(m_parts.begin(), m_parts.end(), [part](const auto& p) { return p.get() == part; });
  if (it == m_parts.end()) return 0;
  const std::u16string name = part->m_fullName;
  Reindex(*part, true);
  part->m_owner = nullptr;
  m_parts.erase(it);
  m_nextNumbers.clear();  // the highest number may have gone with it
  Unindex(m_byName, name, part, m_parts, false);
  Unindex(m_byLowerName, LowerAscii(name), part, m_parts, true);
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

CXmlsEntry* CXlsxZip::AddXmlBytes(std::u16string_view fullName, std::string_view bytes) {
  cf::xml::Document doc = cf::xml::Document::Create();
  if (doc.Load(bytes.data(), bytes.size()) != S_OK || !doc.DocumentElement()) return nullptr;
  auto part = std::make_unique<CXmlsEntry>(std::u16string(fullName));
  part->SetDocument(std::move(doc));
  AppendPart(std::move(part));
  return m_parts.back().get();
}

CXmlsEntry* CXlsxZip::CopyEntry(std::u16string_view fullName, const CXmlsEntry* source) {
  if (!source) return nullptr;
  if (!source->IsXml()) {
    if (!source->EnsureRawBytes()) return nullptr;
    return AddBinaryEntry(fullName, source->m_raw.data(), source->m_rawCount);
  }
  // A source without its DOM yet is as it was read: its bytes are what its
  // DOM would save.
  std::string holder;
  std::string_view bytes;
  if (source->m_documentPending) {
    if (!source->OriginalBytes(holder, bytes)) return nullptr;
  } else {
    if (source->m_document.Save(holder) != S_OK) return nullptr;
    bytes = holder;
  }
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
