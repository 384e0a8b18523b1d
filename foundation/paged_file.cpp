// The page cache of CPagedFile. Every byte below the file size is either in
// a cached slot or already in the file, and a slot's bytes past the file
// size are always zero, so a write-back never puts stale bytes in the file.
#include "foundation/paged_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/win/text.h"

namespace {

// Serves reads and writes at a moving position out of 16 fixed slots, moving bytes to or from the
// file only when BringIn fills or reuses a slot and when Close writes what is left. Read, Write
// and FillZeros walk their range page by page, and each gets its slot from BringIn, which sends
// the slot's old page through WriteBack first. m_size is the shared fact: it bounds what is read
// in and what is written back, so it has to grow before a newly written page can be evicted.
// Positions and sizes stay within a LONG.
constexpr int64_t kMaxPosition = std::numeric_limits<LONG>::max();

}  // namespace

struct CPagedFile::Slot {
  static constexpr uint8_t kDirty = 1;
  // Kept apart from the page number because a zeroed slot carries page 0 too; without this flag an
  // empty slot would pass for one caching the first page.
  static constexpr uint8_t kHolds = 2;
  uint8_t data[kPageSize];
  uint8_t flags;
  uint32_t page;
};

CPagedFile::CPagedFile() : m_slots(new Slot[kPageCount]()) {}

CPagedFile::CPagedFile(const char* name, DWORD disposition, DWORD access) : CPagedFile() {
  if (name) Open(name, disposition, access);
}

// The result of Close is lost here, so call Close directly when a failed write-back must be
// noticed.
CPagedFile::~CPagedFile() { Close(); }

BOOL CPagedFile::Open(const char* name, DWORD disposition, DWORD access) {
  if (m_open && !Close()) return 0;  // the close's error stays
  m_error = 0;
  m_size = 0;
  m_victim = 0;
  m_position = 0;
  std::memset(m_slots.get(), 0, sizeof(Slot) * kPageCount);

  const bool wantRead = (access & GENERIC_READ) != 0, wantWrite = (access & GENERIC_WRITE) != 0;
  if (!name || (!wantRead && !wantWrite)) {
    m_error = ERROR_INVALID_PARAMETER;
    return 0;
  }
  std::u16string wide;
  if (!cf::AnsiToWide(name, wide) || wide.empty()) {
    m_error = ERROR_INVALID_NAME;
    return 0;
  }
  const std::string path = cf::Utf16ToUtf8(wide);
  LONG error = 0;
  int64_t size = 0;
  const int fd = cf::OpenFileForAccess(path, disposition, access, error, &size);
  if (fd < 0) {
    m_error = static_cast<DWORD>(error);
    return 0;
  }
  if (size > kMaxPosition) {
    cf::CloseFileForAccess(fd);
    m_error = ERROR_ARITHMETIC_OVERFLOW;
    return 0;
  }
  m_fd = fd;
  m_open = true;
  m_writable = wantWrite;
  m_size = static_cast<LONG>(size);
  m_error = static_cast<DWORD>(error);  // 0, or ERROR_ALREADY_EXISTS
  return 1;
}

CPagedFile::Slot* CPagedFile::BringIn(uint32_t page) {
  const int v = m_victim;
  auto holds = [&](int i) { return (m_slots[i].flags & Slot::kHolds) && m_slots[i].page == page; };
  for (int i = 0; i < v; ++i)
    if (holds(i)) return &m_slots[i];
  int chosen = v;
  if (m_slots[v].flags & Slot::kHolds) {
    for (int i = v; i < kPageCount; ++i)
      if (holds(i)) return &m_slots[i];
    m_victim = (v + 1) % kPageCount;
  }
  Slot& slot = m_slots[chosen];
  // The old page must reach the file before its flags and data are overwritten. When that fails
  // the slot keeps its dirty page and the caller gets null.
  if (!WriteBack(slot)) return nullptr;
  slot.flags = 0;
  const int64_t start = int64_t{page} * kPageSize;
  // Only the part of the page below m_size is read: with m_size 41000, page 5 starts at 40960 and
  // has 40 bytes to read; the other 8152 are zeroed below.
  const size_t have = start < m_size ? static_cast<size_t>(std::min<int64_t>(kPageSize, m_size - start)) : 0;
  if (have && !cf::ReadFileAt(m_fd, slot.data, have, start)) return nullptr;
  // Past the end of the file the page is zeros, whatever the slot held before.
  std::memset(slot.data + have, 0, kPageSize - have);
  slot.page = page;
  slot.flags = Slot::kHolds;
  return &slot;
}

bool CPagedFile::WriteBack(Slot& slot) {
  if (!(slot.flags & Slot::kHolds) || !(slot.flags & Slot::kDirty)) return true;
  const int64_t start = int64_t{slot.page} * kPageSize;
  // Clipped to m_size so that the last page does not lengthen the file to a full 8192 bytes.
  const size_t count = start < m_size ? static_cast<size_t>(std::min<int64_t>(kPageSize, m_size - start)) : 0;
  if (count && !cf::WriteFileAt(m_fd, slot.data, count, start)) return false;
  slot.flags &= static_cast<uint8_t>(~Slot::kDirty);
  return true;
}

bool CPagedFile::FillZeros(int64_t from, int64_t to) {
  while (from < to) {
    Slot* slot = BringIn(static_cast<uint32_t>(from / kPageSize));
    if (!slot) return false;
    const int64_t offset = from % kPageSize;
    const int64_t n = std::min<int64_t>(kPageSize - offset, to - from);
    std::memset(slot->data + offset, 0, static_cast<size_t>(n));
    slot->flags |= Slot::kDirty;
    from += n;
    // Raised with every page, because the next BringIn may evict this one and WriteBack drops
    // whatever lies at or above m_size. On a later failure the zeros added so far stay part of the
    // file.
    m_size = static_cast<LONG>(std::max<int64_t>(m_size, from));
  }
  return true;
}

LONG CPagedFile::Seek(LONG offset, int origin) {
  if (!m_open) {
    m_error = kErrorNotOpen;
    return 0;
  }
  int64_t target;
  switch (origin) {
    case 0:
      target = offset;
      break;
    case 1:
      target = int64_t{m_position} + offset;
      break;
    case 2:
      // With a size of 100, offset 10 gives 90 and offset -10 gives 110; a position past the end
      // is allowed, and only a later Write makes the file grow to it.
      target = int64_t{m_size} - offset;  // counted back from the end
      break;
    default:
      m_error = kErrorSeekOrigin;
      return 0;
  }
  if (target < 0 || target > kMaxPosition) {
    m_error = target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_ARITHMETIC_OVERFLOW;
    return -1;
  }
  m_position = static_cast<LONG>(target);
  m_error = 0;
  return m_position;
}

LONG CPagedFile::Read(void* buffer, LONG count) {
  if (!m_open) {
    m_error = kErrorNotOpen;
    return 0;
  }
  if (count < 0 || (count > 0 && !buffer)) {
    m_error = ERROR_INVALID_PARAMETER;
    return 0;
  }
  // Tested even for a count of 0, so a read of no bytes at the end still reports the end-of-file
  // error.
  if (m_position >= m_size) {
    m_error = kErrorEndOfFile;
    return 0;
  }
  const LONG total = std::min<LONG>(count, m_size - m_position);
  auto* out = static_cast<uint8_t*>(buffer);
  LONG done = 0;
  while (done < total) {
    Slot* slot = BringIn(static_cast<uint32_t>(m_position / kPageSize));
    if (!slot) {
      m_error = kErrorReadPage;
      return done;
    }
    const LONG offset = m_position % kPageSize;
    const LONG n = std::min<LONG>(kPageSize - offset, total - done);
    std::memcpy(out + done, slot->data + offset, static_cast<size_t>(n));
    done += n;
    m_position += n;
  }
  m_error = 0;
  return done;
}

LONG CPagedFile::Write(const void* bytes, LONG count) {
  if (!m_open) {
    m_error = kErrorNotOpen;
    return 0;
  }
  // Has to come before the negative check, which still refuses -1 with a null pointer.
  if (count == -1 && bytes) {
    const size_t length = std::strlen(static_cast<const char*>(bytes));
    if (length > static_cast<size_t>(kMaxPosition)) {
      m_error = ERROR_ARITHMETIC_OVERFLOW;
      return 0;
    }
    count = static_cast<LONG>(length);
  }
  if (count < 0 || (count > 0 && !bytes)) {
    m_error = ERROR_INVALID_PARAMETER;
    return 0;
  }
  if (!m_writable) {
    m_error = ERROR_ACCESS_DENIED;
    return 0;
  }
  if (int64_t{m_position} + count > kMaxPosition) {
    m_error = ERROR_ARITHMETIC_OVERFLOW;
    return 0;
  }
  // A write of 0 bytes past the end still fills the gap, so it extends the file to the position.
  if (m_position > m_size && !FillZeros(m_size, m_position)) {
    m_error = kErrorWritePage;
    return 0;
  }
  const auto* in = static_cast<const uint8_t*>(bytes);
  LONG done = 0;
  while (done < count) {
    Slot* slot = BringIn(static_cast<uint32_t>(m_position / kPageSize));
    if (!slot) {
      m_error = kErrorWritePage;
      return done;
    }
    const LONG offset = m_position % kPageSize;
    const LONG n = std::min<LONG>(kPageSize - offset, count - done);
    std::memcpy(slot->data + offset, in + done, static_cast<size_t>(n));
    slot->flags |= Slot::kDirty;
    done += n;
    m_position += n;
    m_size = std::max(m_size, m_position);
  }
  m_error = 0;
  return done;
}

BOOL CPagedFile::Close() {
  if (!m_open) return 1;
  m_error = 0;
  bool ok = true;
  // A slot that fails does not stop the rest from being written, and its error outranks a failed
  // close of the handle.
  for (int i = 0; i < kPageCount; ++i) {
    if (!WriteBack(m_slots[i])) {
      m_error = kErrorWritePage;
      ok = false;
    }
  }
  const LONG closed = cf::CloseFileForAccess(m_fd);
  if (closed != ERROR_SUCCESS && ok) {
    m_error = static_cast<DWORD>(closed);
    ok = false;
  }
  m_fd = -1;
  m_open = false;
  m_writable = false;
  std::memset(m_slots.get(), 0, sizeof(Slot) * kPageCount);
  return ok ? 1 : 0;
}
