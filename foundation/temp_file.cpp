// Temporary files owned by an object, and the byte buffer for code-page texts.
#include "foundation/temp_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

// Part texts and decrypted packages are named with this prefix; only its
// first three characters reach the name.
constexpr std::string_view kTempPrefix = "KVT6";

}  // namespace

// ============================================================ CXlsTemporaryFile

CXlsTemporaryFile::~CXlsTemporaryFile() { Clear(); }

int CXlsTemporaryFile::Fail() {
  m_failed = true;
  return 0;
}

int CXlsTemporaryFile::Create(int nameOnly) {
  Clear();
  int fd = -1;
  std::string name = cf::CreateTempFile(kTempPrefix, &fd);
  if (name.empty()) return Fail();
  if (nameOnly) {
    // The caller writes the file by name; it is ours (O_EXCL, 0600, private
    // folder), so handing over the name is safe.
    if (close(fd) != 0) {
      cf::RemoveFile(name);
      return Fail();
    }
    m_name = std::move(name);
    return 1;
  }
  m_name = std::move(name);
  m_fd = fd;
  return 1;
}

bool CXlsTemporaryFile::Flush() {
  if (m_used == 0) return true;
  const bool ok = cf::WriteAll(m_fd, m_buffer.get(), m_used);
  m_used = 0;
  if (!ok) m_failed = true;
  return ok;
}

int CXlsTemporaryFile::WriteBuffered(const void* bytes, size_t count) {
  // Null bytes are a failed encoding upstream, even with a count of 0.
  if (m_fd < 0 || m_failed || !bytes) return Fail();
  if (count == 0) return 1;
  if (!m_buffer) {
    m_buffer = std::make_unique<char[]>(kBufferSize);
    m_used = 0;
  }
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    if (m_used == kBufferSize && !Flush()) return 0;
    const size_t n = std::min(count, kBufferSize - m_used);
    std::memcpy(m_buffer.get() + m_used, p, n);
    m_used += n;
    p += n;
    count -= n;
  }
  return 1;
}

int CXlsTemporaryFile::WriteString(const char* text) {
  if (!text) return Fail();
  return WriteBuffered(text, std::strlen(text));
}

int CXlsTemporaryFile::WriteDirect(const void* bytes, size_t count) {
  if (m_fd < 0 || m_failed || !bytes) return Fail();
  if (count == 0) return 1;
  // Bytes still in the buffer were written earlier; they go first.
  if (!Flush()) return 0;
  if (!cf::WriteAll(m_fd, bytes, count)) return Fail();
  return 1;
}

int CXlsTemporaryFile::WriteDirect(const char* text) {
  if (!text) return Fail();
  return WriteDirect(text, std::strlen(text));
}

int CXlsTemporaryFile::CreateWithBytes(const void* bytes, size_t count) {
  if (Create(0) && WriteDirect(bytes, count) && Close()) return 1;
  Clear();
  m_failed = true;
  return 0;
}

int CXlsTemporaryFile::Close() {
  if (m_fd >= 0) {
    Flush();
    // A close error can be the first report of a failed write-back.
    if (close(m_fd) != 0) m_failed = true;
    m_fd = -1;
  }
  m_buffer.reset();
  m_used = 0;
  return m_failed ? 0 : 1;
}

void CXlsTemporaryFile::Clear() {
  Close();
  if (!m_name.empty()) cf::RemoveFile(m_name);
  m_name.clear();
  m_failed = false;
}

// ================================================================= CByteBuffer

CByteBuffer::CByteBuffer(const char* text) { SetText(text); }

CByteBuffer::CByteBuffer(const char16_t* wideText) { SetFromWide(wideText); }

CByteBuffer::CByteBuffer(const CByteBuffer& other) { *this = other; }

CByteBuffer& CByteBuffer::operator=(const CByteBuffer& other) {
  if (this != &other) {
    if (other.m_data) {
      Resize(other.m_size, 0);
      std::memcpy(m_data.get(), other.m_data.get(), static_cast<size_t>(m_size) + kTerminator);
    } else {
      Resize(0);
    }
  }
  return *this;
}

CByteBuffer::CByteBuffer(CByteBuffer&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0)) {}

CByteBuffer& CByteBuffer::operator=(CByteBuffer&& other) noexcept {
  m_data = std::move(other.m_data);
  m_size = std::exchange(other.m_size, 0);
  return *this;
}

char* CByteBuffer::Resize(int size, int zeroFill) {
  if (size < 0) return nullptr;
  if (size == m_size) {
    if (zeroFill && m_data) std::memset(m_data.get(), 0, static_cast<size_t>(size));
    return m_data.get();
  }
  if (size == 0) {
    m_data.reset();
    m_size = 0;
    return nullptr;
  }
  const size_t total = static_cast<size_t>(size) + kTerminator;
  // Value-initialised: new bytes and the terminator are zero.
  auto block = std::make_unique<char[]>(total);
  if (!zeroFill && m_data)
    std::memcpy(block.get(), m_data.get(), static_cast<size_t>(std::min(size, m_size)));
  m_data = std::move(block);
  m_size = size;
  return m_data.get();
}

int CByteBuffer::SetBytes(const void* bytes, int count) {
  if (count < 0 || (count > 0 && !bytes)) {
    Resize(0);
    return -1;
  }
  // A fresh block, filled before the old one goes: `bytes` may point into it.
  std::unique_ptr<char[]> block;
  if (count > 0) {
    block = std::make_unique<char[]>(static_cast<size_t>(count) + kTerminator);
    std::memcpy(block.get(), bytes, static_cast<size_t>(count));
  }
  m_data = std::move(block);
  m_size = count;
  return count;
}

int CByteBuffer::SetText(const char* text, int length) {
  if (!text || length < -1) {
    Resize(0);
    return -1;
  }
  size_t n = length == -1 ? std::strlen(text) : static_cast<size_t>(length);
  if (n > static_cast<size_t>(INT32_MAX - kTerminator)) {
    Resize(0);
    return -1;
  }
  return SetBytes(text, static_cast<int>(n));
}

int CByteBuffer::SetWideText(const char16_t* text, int length) {
  if (!text || length < -1) {
    Resize(0);
    return -1;
  }
  size_t n = length == -1 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(length);
  if (n > static_cast<size_t>((INT32_MAX - kTerminator) / 2)) {
    Resize(0);
    return -1;
  }
  // The two zero bytes past the size are the wide terminator.
  if (SetBytes(text, static_cast<int>(n * 2)) < 0) return -1;
  return static_cast<int>(n);
}

int CByteBuffer::SetFromWide(const char16_t* text) {
  if (!text) {
    Resize(0);
    return -1;
  }
  return SetFromWide(std::u16string_view(text));
}

int CByteBuffer::SetFromWide(std::u16string_view text) {
  std::string converted;
  // A stale name must never survive a failed conversion.
  if (!cf::WideToAnsi(text, converted) ||
      converted.size() > static_cast<size_t>(INT32_MAX - kTerminator)) {
    Resize(0);
    return -1;
  }
  return SetBytes(converted.data(), static_cast<int>(converted.size()));
}

const char16_t* CByteBuffer::GetWideText() const {
  if (!m_data) return u"";
  return reinterpret_cast<const char16_t*>(m_data.get());
}

// ============================================================ Temporary names

std::string MakeTempFileName() { return cf::CreateTempFile("CFTM"); }
