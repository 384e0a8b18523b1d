// Streams over memory.
#include "platform/com/stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace cf {

namespace {

// The bytes, shared by a stream and its clones.
struct StreamBuffer {
  // Implements IStream over a byte string in memory that can grow up to a fixed limit. A stream
  // and its clones work on the same bytes, so a write or resize through one shows in the others,
  // but each keeps its own position. That position may lie past the end of the bytes, and reading,
  // writing and copying each allow for it. StreamBytes uses only the interface, so it works on
  // other streams too.
  std::string bytes;
  uint64_t most = 0;
};

class MemoryStream final : public RefCounted<IStream> {
 public:
  explicit MemoryStream(std::shared_ptr<StreamBuffer> buffer, uint64_t position = 0)
      : m_buffer(std::move(buffer)), m_position(position) {}

  HRESULT Read(void* data, ULONG size, ULONG* read) override {
    if (read) *read = 0;
    if (!data && size) return STG_E_INVALIDPOINTER;
    const std::string& bytes = m_buffer->bytes;
    // Without the test the unsigned subtraction would wrap: position 5 in 3 bytes must give 0, not
    // a huge count. Reading at the end succeeds with a count of 0.
    const uint64_t available = m_position < bytes.size() ? bytes.size() - m_position : 0;
    const auto count = static_cast<ULONG>(std::min<uint64_t>(size, available));
    if (count) std::memcpy(data, bytes.data() + m_position, count);
    m_position += count;
    if (read) *read = count;
    return S_OK;
  }

  HRESULT Write(const void* data, ULONG size, ULONG* written) override {
    if (written) *written = 0;
    if (!data && size) return STG_E_INVALIDPOINTER;
    // Seek keeps positions within INT64_MAX, so adding a 32-bit size cannot wrap.
    const uint64_t end = m_position + size;
    if (end > m_buffer->most) return STG_E_MEDIUMFULL;
    std::string& bytes = m_buffer->bytes;
    try {
      // Also fills any gap before the position with zeros: 2 bytes written at position 5 of a
      // 3-byte stream make it 7 long, with bytes 3 and 4 zero. If the resize throws, bytes and
      // position stay as they were.
      if (end > bytes.size()) bytes.resize(static_cast<size_t>(end), '\0');
    } catch (...) {
      return STG_E_MEDIUMFULL;
    }
    if (size) std::memcpy(bytes.data() + m_position, data, size);
    m_position = end;
    if (written) *written = size;
    return S_OK;
  }

  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position) override {
    int64_t base = 0;
    switch (origin) {
      case STREAM_SEEK_SET:
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<int64_t>(m_position);
        break;
      case STREAM_SEEK_END:
        base = static_cast<int64_t>(m_buffer->bytes.size());
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // Tests for overflow before adding, since signed overflow is undefined. From base 10 a move of
    // -10 lands on 0 and -11 fails, leaving the position unchanged.
    if ((move < 0 && base + move < 0) || (move > 0 && base > INT64_MAX - move)) return STG_E_SEEKERROR;
    m_position = static_cast<uint64_t>(base + move);
    if (position) *position = m_position;
    return S_OK;
  }

  // Positions are not adjusted, so shrinking can leave this stream or a clone past the end.
  HRESULT SetSize(ULONGLONG size) override {
    if (size > m_buffer->most) return STG_E_MEDIUMFULL;
    try {
      m_buffer->bytes.resize(static_cast<size_t>(size), '\0');
    } catch (...) {
      return STG_E_MEDIUMFULL;
    }
    return S_OK;
  }

  HRESULT CopyTo(IStream* target, ULONGLONG size, ULONGLONG* read, ULONGLONG* written) override {
    if (read) *read = 0;
    if (written) *written = 0;
    if (!target) return STG_E_INVALIDPOINTER;
    const std::string& bytes = m_buffer->bytes;
    const uint64_t available = m_position < bytes.size() ? bytes.size() - m_position : 0;
    uint64_t left = std::min<uint64_t>(size, available);
    uint64_t done = 0;
    while (left > 0) {
      // Write takes a 32-bit size, so longer copies go in pieces of at most 1 MiB; 2.5 MiB takes
      // three.
      const auto piece = static_cast<ULONG>(std::min<uint64_t>(left, 1u << 20));
      ULONG wrote = 0;
      const HRESULT hr = target->Write(bytes.data() + m_position, piece, &wrote);
      m_position += piece;
      done += wrote;
      // The counts are updated before the failure check, so a caller sees how far a failed copy
      // got.
      if (read) *read += piece;
      if (written) *written = done;
      if (FAILED(hr)) return hr;
      left -= piece;
    }
    return S_OK;
  }

  HRESULT Commit(DWORD) override { return S_OK; }  // memory has nothing to commit to
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return STG_E_INVALIDFUNCTION; }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    stat->cbSize = m_buffer->bytes.size();
    return S_OK;
  }

  HRESULT Clone(IStream** clone) override {
    if (!clone) return STG_E_INVALIDPOINTER;
    *clone = new (std::nothrow) MemoryStream(m_buffer, m_position);
    return *clone ? S_OK : E_OUTOFMEMORY;
  }

 protected:
  void* QueryOther(REFIID iid) override {
    return iid == ISequentialStream::kIid ? static_cast<ISequentialStream*>(this) : nullptr;
  }

 private:
  std::shared_ptr<StreamBuffer> m_buffer;
  uint64_t m_position;
};

}  // namespace

ComPtr<IStream> CreateMemoryStream(std::string_view bytes, uint64_t mostBytes) {
  auto buffer = std::make_shared<StreamBuffer>();
  buffer->bytes.assign(bytes);
  // The limit is never below the initial size: 10 bytes with a limit of 4 get a limit of 10, so
  // they can be overwritten but not extended.
  buffer->most = std::max<uint64_t>(mostBytes, bytes.size());
  return ComPtr<IStream>::Attach(new MemoryStream(std::move(buffer)));
}

bool StreamBytes(IStream* stream, std::string& out) {
  out.clear();
  if (!stream) return false;
  ULONGLONG position = 0;
  // The old position must be fetched before rewinding, as it is restored after the reads.
  if (FAILED(stream->Seek(0, STREAM_SEEK_CUR, &position)) || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
    return false;
  char chunk[65536];
  bool ok = true;
  for (;;) {
    ULONG read = 0;
    if (FAILED(stream->Read(chunk, sizeof chunk, &read))) {
      ok = false;
      break;
    }
    // A short read does not end the loop; only a successful read of no bytes does.
    if (read == 0) break;
    out.append(chunk, read);
  }
  stream->Seek(static_cast<LONGLONG>(position), STREAM_SEEK_SET, nullptr);
  // Drops a partial result, so false comes with an empty string.
  if (!ok) out.clear();
  return ok;
}

}  // namespace cf
