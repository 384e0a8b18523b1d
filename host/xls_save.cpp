// The embedded template: its record in the persisted data, its extraction
// from a stream or a module's resource into a private temporary file.
#include "host/xls_save.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/guids.h"
#include "host/host_texts.h"
#include "host/text_convert.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace cf::host {
// The member list is empty, so no script reaches this object's methods by name; they are for
// callers that hold the interface itself.
constinit const DispatchInterface kXlsSaveInterface{u"IXlsSave", kIidIXlsSave, std::span<const DispatchMember>()};
}  // namespace cf::host

namespace {

// The resource type of embedded templates.
constexpr char kTemplateResourceType[] = "EXCEL";
// Names of temporary files of page workbooks, work files and templates.
constexpr char kTempPrefix[] = "CFTM";

// Reads exactly `size` bytes: false when the stream ends first.
bool ReadExactly(IStream* stream, void* data, ULONG size) {
  // A Read may succeed and still deliver fewer bytes at the end of the stream, so the count is
  // compared as well as the result.
  ULONG read = 0;
  return SUCCEEDED(stream->Read(data, size, &read)) && read == size;
}

bool ReadWord(IStream* stream, uint32_t& value) {
  uint8_t b[4];
  if (!ReadExactly(stream, b, 4)) return false;
  // Lowest byte first, whatever the machine's own order: the bytes 10 27 00 00 (hex) give 10000.
  // Each byte is widened to unsigned before the shift, since a high byte of 0x80 or more would not
  // fit a signed int.
  value = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  return true;
}

bool WriteExactly(IStream* stream, const void* data, ULONG size) {
  ULONG written = 0;
  return SUCCEEDED(stream->Write(data, size, &written)) && written == size;
}

// The counterpart of ReadWord; the two must keep the same byte order or stored records become
// unreadable.
bool WriteWord(IStream* stream, uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return WriteExactly(stream, b, 4);
}

// Folds the letters A to Z only, without regard to the locale: "Book.XLS" equals "BOOK.xls", while
// bytes outside ASCII must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The file-system path of a name in the system code page.
std::string PathOf(const std::string& ansi) {
  // A name that cannot be converted gives an empty path, which Save treats as a file it cannot
  // read.
  CTextConvert convert{std::string_view(ansi)};
  return convert.Failed() ? std::string() : cf::U8(convert.Wide());
}

}  // namespace

cf::ComPtr<CXlsSave> CXlsSave::Create() { return cf::ComPtr<CXlsSave>::Attach(new CXlsSave()); }

// IPersist is the base of IPersistStream, so one pointer serves both. The cast picks the right
// base of this object before the pointer becomes void*.
void* CXlsSave::QueryOther(REFIID iid) {
  if (iid == IPersistStream::kIid || iid == IPersist::kIid) return static_cast<IPersistStream*>(this);
  return DispatchObject::QueryOther(iid);
}

// Both loads call this first, so the object has at most one extracted file on record. With none,
// it does nothing.
void CXlsSave::DeleteExtracted() {
  if (!m_extracted.empty()) cf::RemoveFile(m_extracted);
  m_extracted.clear();
}

// Copies `size` bytes from `source` to a new temporary file and returns its path, or an empty
// string on any failure. `source` fills the buffer and returns how many bytes it delivered; fewer
// than asked for counts as a failure.
template <class Source>
std::string CXlsSave::WriteTemporary(uint32_t size, Source source) {
  int fd = -1;
  std::string path = cf::CreateTempFile(kTempPrefix, &fd);
  if (path.empty()) return {};
  std::vector<char> chunk(std::min<uint32_t>(size, kChunkBytes));
  uint32_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    const uint32_t want = std::min<uint32_t>(left, kChunkBytes);
    const uint32_t got = source(chunk.data(), want);
    ok = got == want && cf::WriteAll(fd, chunk.data(), got);
    left -= ok ? got : 0;
  }
  // A write error may show only on closing, so a failed close also discards the file.
  if (close(fd) != 0) ok = false;
  if (!ok) {
    cf::RemoveFile(path);
    return {};
  }
  return path;
}

// ---------------------------------------------------------------------------
// IXlsSave

HRESULT CXlsSave::SaveName(const char* name) {
  // Read into a local first, so a refused name leaves the earlier one in place. The name has two
  // uses: Save opens the file it names, and Load compares it with the stored one, so it has to be
  // set before either.
  std::string text;
  if (!cf::host::ReadBoundedText(name, kMostStoredName, text)) return E_INVALIDARG;
  m_embedName = std::move(text);
  return S_OK;
}

// The path is empty until a load has extracted a template.
HRESULT CXlsSave::GetPersistName(char* buffer, LONG capacity) {
  return cf::host::CopyToBuffer(m_extracted, buffer, capacity);
}

HRESULT CXlsSave::LoadFromResource(HMODULE module, const char* name) {
  // Done before anything can fail, so that a failed load does not leave the path of the previous
  // template behind.
  DeleteExtracted();
  // A number in the integer-resource form is never read as a pointer.
  const auto value = reinterpret_cast<uintptr_t>(name);
  // A name made from the number 101 has the pointer value 101, below 0x10000, and is looked up by
  // number; larger values are read as text.
  const ResourceId id = value < 0x10000 ? ResourceId(static_cast<int>(value)) : ResourceId(name);
  DWORD size = 0;
  const std::unique_ptr<BYTE[]> bytes = LoadResourceCopy(module, id, kTemplateResourceType, &size);
  if (!bytes || size > kMostTemplateBytes) return E_FAIL;
  uint32_t offset = 0;
  // WriteTemporary asks for `size` bytes in total, so the offset never runs past the resource
  // copy.
  m_extracted = WriteTemporary(size, [&](void* data, uint32_t want) {
    std::memcpy(data, bytes.get() + offset, want);
    offset += want;
    return want;
  });
  return m_extracted.empty() ? E_FAIL : S_OK;
}

// ---------------------------------------------------------------------------
// IPersistStream

HRESULT CXlsSave::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = cf::host::kClsidSheetcast;
  return S_OK;
}

HRESULT CXlsSave::GetSizeMax(ULONGLONG* size) {
  if (size) *size = 0;
  return E_NOTIMPL;
}

// The record is the name's length, the name, the file's size and the file's bytes. A name of 8
// bytes and a file of 5000 take 4 + 8 + 4 + 5000 = 5016 bytes. Load reads the same order.
HRESULT CXlsSave::Save(IStream* stream, BOOL) {
  if (!stream) return E_POINTER;
  int fd = -1;
  uint64_t size = 0;
  const std::string path = PathOf(m_embedName);
  const bool readable = !path.empty() && cf::OpenFileForReading(path, fd, size) == cf::FileReadOpen::Ok;
  if (!readable || size > kMostTemplateBytes || m_embedName.empty() || m_embedName.size() > kMostStoredName) {
    if (readable) close(fd);
    // Load takes a zero length as a complete, empty record, so the stream can still be read
    // although this call reports failure.
    WriteWord(stream, 0);  // a record that holds no template
    return E_FAIL;
  }
  bool ok = WriteWord(stream, static_cast<uint32_t>(m_embedName.size())) &&
            WriteExactly(stream, m_embedName.data(), static_cast<ULONG>(m_embedName.size())) &&
            WriteWord(stream, static_cast<uint32_t>(size));
  // Exactly the size told, in chunks: a file that shrank meanwhile fails.
  std::vector<char> chunk(static_cast<size_t>(std::min<uint64_t>(size, kChunkBytes)));
  // Each read names its own offset, and bytes added to the file after its size was taken are left
  // out.
  for (uint64_t done = 0; ok && done < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size - done, kChunkBytes));
    ok = cf::ReadAt(fd, done, chunk.data(), want) && WriteExactly(stream, chunk.data(), static_cast<ULONG>(want));
    done += want;
  }
  close(fd);
  if (!ok) return E_FAIL;
  stream->Commit(0);
  return S_OK;
}

HRESULT CXlsSave::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  DeleteExtracted();
  uint32_t nameLength = 0;
  if (!ReadWord(stream, nameLength)) return STG_E_READFAULT;
  if (nameLength == 0) return S_OK;
  // Checked before the string is allocated, so a damaged length cannot ask for a huge buffer.
  if (nameLength > kMostStoredName) return STG_E_READFAULT;
  std::string stored(nameLength, '\0');
  if (!ReadExactly(stream, stored.data(), nameLength)) return STG_E_READFAULT;
  uint32_t size = 0;
  if (!ReadWord(stream, size) || size > kMostTemplateBytes) return STG_E_READFAULT;
  if (!SameIgnoringCase(stored, m_embedName)) {
    // The record of another workbook: passed over, but it must be there whole.
    ULONGLONG position = 0;
    STATSTG stat;
    // A stream may allow a seek beyond its end, so success alone proves nothing. The new position
    // is compared with the stream's size: position 5016 in a stream of 5000 bytes means a cut-off
    // record.
    if (FAILED(stream->Seek(size, STREAM_SEEK_CUR, &position)) || FAILED(stream->Stat(&stat, 0)) ||
        stat.cbSize < position)
      return STG_E_READFAULT;
    return S_OK;
  }
  // A matching record without content is a success that extracts no file.
  if (size == 0) return S_OK;
  // A failed read is passed on as 0 bytes, which WriteTemporary sees as too few; it then removes
  // the partial file.
  m_extracted = WriteTemporary(size, [stream](void* data, uint32_t want) {
    ULONG read = 0;
    if (FAILED(stream->Read(data, want, &read))) return uint32_t{0};
    return static_cast<uint32_t>(read);
  });
  return m_extracted.empty() ? STG_E_READFAULT : S_OK;
}
