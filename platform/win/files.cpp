// Temporary files in a private folder, file writes that never damage the
// file they replace, and files opened the way CreateFile opens them.
#include "platform/win/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace cf {

namespace {

std::string ThreeCharPrefix(std::string_view prefix) {
  return std::string(prefix.substr(0, 3));
}

// A number unique within the process, mixed with the pid and some randomness,
// so that names rarely collide across processes; O_EXCL settles the rest.
unsigned NextTempNumber() {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = [] {
    std::random_device rd;
    return rd() ^ static_cast<unsigned>(getpid() << 8);
  }();
  return (seed + counter.fetch_add(1) * 2654435761u) & 0xFFFFFu;
}

}  // namespace

std::string PrivateTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string dir = (base && *base) ? base : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  dir += "/cellforge-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) return {};
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0077) != 0) return {};
  return dir;
}

std::string CreateTempFile(std::string_view prefix, int* fdOut) {
  const std::string dir = PrivateTempFolder();
  if (dir.empty()) return {};
  const std::string pre = ThreeCharPrefix(prefix);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", NextTempNumber());
    std::string path = dir + "/" + pre + hex + ".tmp";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    if (fdOut) {
      *fdOut = fd;
    } else {
      close(fd);
    }
    return path;
  }
  return {};
}

int DeleteStaleTempFiles(std::string_view prefix) {
  const std::string dir = PrivateTempFolder();
  if (dir.empty()) return 0;
  const std::string pre = ThreeCharPrefix(prefix);
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  int count = 0;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() < pre.size() + 4 || name.substr(0, pre.size()) != pre ||
        name.substr(name.size() - 4) != ".tmp")
      continue;
    struct stat st;
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != getuid()) continue;
    if (unlinkat(dirfd(d), e->d_name, 0) == 0) ++count;
  }
  closedir(d);
  return count;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Begin(const std::string& target) {
  Abandon();
  m_target = target;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%X.part", NextTempNumber());
    std::string path = target + suffix;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    close(fd);
    m_tempPath = path;
    m_active = true;
    return true;
  }
  return false;
}

bool AtomicFileWriter::Commit() {
  if (!m_active) return false;
  int fd = open(m_tempPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Abandon();
    return false;
  }
  bool ok = fsync(fd) == 0;
  close(fd);
  if (ok) ok = rename(m_tempPath.c_str(), m_target.c_str()) == 0;
  if (!ok) {
    Abandon();
    return false;
  }
  m_active = false;
  m_tempPath.clear();
  return true;
}

void AtomicFileWriter::Abandon() {
  if (m_active) unlink(m_tempPath.c_str());
  m_active = false;
  m_tempPath.clear();
}

bool WriteFileAtomic(const std::string& path, std::string_view data) {
  AtomicFileWriter writer;
  if (!writer.Begin(path)) return false;
  int fd = open(writer.TempPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data.data(), data.size());
  if (close(fd) != 0) ok = false;
  return ok && writer.Commit();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

}  // namespace cf

// ---------------------------------------------------------------------------
// Files opened the way CreateFile opens them

namespace cf {

namespace {

LONG Win32ErrorOf(int err, bool creating) {
  switch (err) {
    case ENOENT:
      return creating ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    default:
      return ERROR_GEN_FAILURE;
  }
}

}  // namespace

int OpenFileForAccess(const std::string& path, DWORD disposition, DWORD access, LONG& error, int64_t* size) {
  const bool wantRead = (access & GENERIC_READ) != 0, wantWrite = (access & GENERIC_WRITE) != 0;
  // Non-blocking so that a FIFO cannot hang the open; only regular files are taken.
  const int base =
      O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY);
  int fd = -1;
  bool existed = false;
  switch (disposition) {
    case CREATE_NEW:
      fd = open(path.c_str(), base | O_CREAT | O_EXCL, 0600);
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: {
      // Created here, or there before (reported as ERROR_ALREADY_EXISTS, no failure).
      const int keep = disposition == CREATE_ALWAYS ? O_TRUNC : 0;
      for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = open(path.c_str(), base | O_CREAT | O_EXCL, 0600);
        if (fd >= 0 || errno != EEXIST) break;
        fd = open(path.c_str(), base | keep);
        existed = fd >= 0;
        if (fd < 0 && errno != ENOENT) break;
      }
      break;
    }
    case OPEN_EXISTING:
      fd = open(path.c_str(), base);
      break;
    case TRUNCATE_EXISTING:
      if (!wantWrite) {
        error = ERROR_INVALID_PARAMETER;
        return -1;
      }
      fd = open(path.c_str(), base | O_TRUNC);
      break;
    default:
      error = ERROR_INVALID_PARAMETER;
      return -1;
  }
  if (fd < 0) {
    error = Win32ErrorOf(errno, disposition != OPEN_EXISTING && disposition != TRUNCATE_EXISTING);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error = ERROR_ACCESS_DENIED;
    return -1;
  }
  if (size) *size = st.st_size;
  error = existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
  return fd;
}

bool ReadFileAt(int fd, void* data, size_t count, int64_t offset) {
  auto* p = static_cast<uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = pread(fd, p, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // a short read is a failure
    p += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

bool WriteFileAt(int fd, const void* data, size_t count, int64_t offset) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = pwrite(fd, p, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

LONG CloseFileForAccess(int fd) { return close(fd) == 0 ? ERROR_SUCCESS : Win32ErrorOf(errno, false); }

}  // namespace cf
