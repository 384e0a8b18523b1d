// Temporary files in a private folder, file writes that never damage the
// file they replace, and files opened the way CreateFile opens them.
#include "platform/win/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace cf {

// ---------------------------------------------------------------- private temporary files

namespace {

std::string ThreeCharPrefix(std::string_view prefix) { return std::string(prefix.substr(0, 3)); }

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

std::string WithoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string BaseFolderPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return WithoutTrailingSlashes(runtime) + "/cellforge";
  const char* tmp = std::getenv("TMPDIR");
  return WithoutTrailingSlashes((tmp && *tmp) ? tmp : "/tmp") + "/cellforge-" + std::to_string(getuid());
}

bool MakeOrCheckBase(const std::string& base, PrivateFolderStatus* status) {
  PrivateFolderStatus result = PrivateFolderStatus::kOk;
  if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
    result = PrivateFolderStatus::kCannotCreate;
  } else {
    result = CheckPrivateFolder(base, getuid());
  }
  if (status) *status = result;
  return result == PrivateFolderStatus::kOk;
}

constexpr const char* kRunPrefix = "run-";
constexpr const char* kNewRunPrefix = ".new-";  // a run folder being made, before its lock is held
constexpr const char* kRunLock = "run.lock";

// Removes the entries of an open folder that are not folders, without
// following links, and the entry `last` after all others; false when
// something stayed.
bool EmptyFolder(int folder, const char* last) {
  const int listed = dup(folder);
  if (listed < 0) return false;
  DIR* d = fdopendir(listed);
  if (!d) {
    close(listed);
    return false;
  }
  bool emptied = true;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == ".." || (last && name == last)) continue;
    struct stat st;
    if (fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode) ||
        unlinkat(folder, e->d_name, 0) != 0)
      emptied = false;
  }
  closedir(d);
  if (last && unlinkat(folder, last, 0) != 0 && errno != ENOENT) emptied = false;
  return emptied;
}

// The run folders this process made, one per base folder it was asked for.
class RunFolders {
 public:
  ~RunFolders() {
    // A normal exit takes the folders along; a forked child's inherited
    // entries belong to its parent and are left alone.
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Entry& e : m_entries) {
      if (e.pid != getpid()) continue;
      const int folder = open(e.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (folder >= 0) {
        if (EmptyFolder(folder, kRunLock)) rmdir(e.path.c_str());
        close(folder);
      }
      close(e.lockFd);
    }
  }

  std::string In(const std::string& base) {
    std::lock_guard<std::mutex> lock(m_lock);
    const pid_t pid = getpid();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      if (it->pid != pid) {  // inherited through fork: the parent's, not ours
        close(it->lockFd);
        it = m_entries.erase(it);
        continue;
      }
      if (it->base == base) {
        struct stat st;
        if (lstat(it->path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return it->path;
        close(it->lockFd);  // removed behind our back: make another
        it = m_entries.erase(it);
        continue;
      }
      ++it;
    }
    Entry made;
    if (!Make(base, made)) return {};
    m_entries.push_back(made);
    return made.path;
  }

  bool IsOurs(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Entry& e : m_entries)
      if (e.pid == getpid() && e.path == path) return true;
    return false;
  }

 private:
  struct Entry {
    std::string base;
    std::string path;
    int lockFd = -1;
    pid_t pid = 0;
  };

  // The folder is made under a name the sweep does not take for a run
  // folder's, locked, and only then renamed into place, so that no sweep
  // can see it unlocked.
  static bool Make(const std::string& base, Entry& out) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string pending = base + "/" + kNewRunPrefix + "XXXXXX";
      if (!mkdtemp(pending.data())) return false;
      const std::string suffix = pending.substr(pending.size() - 6);
      const int lockFd = open((pending + "/" + kRunLock).c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (lockFd < 0) {
        rmdir(pending.c_str());
        continue;  // swept away meanwhile
      }
      const std::string path = base + "/" + kRunPrefix + suffix;
      if (flock(lockFd, LOCK_EX | LOCK_NB) != 0 ||
          renameat2(AT_FDCWD, pending.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        close(lockFd);
        unlink((pending + "/" + kRunLock).c_str());
        rmdir(pending.c_str());
        continue;
      }
      out.base = base;
      out.path = path;
      out.lockFd = lockFd;
      out.pid = getpid();
      return true;
    }
    return false;
  }

  std::mutex m_lock;
  std::vector<Entry> m_entries;
};

RunFolders& Runs() {
  static RunFolders runs;
  return runs;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

const char* PrivateFolderReason(PrivateFolderStatus status) {
  switch (status) {
    case PrivateFolderStatus::kOk:
      return "";
    case PrivateFolderStatus::kCannotCreate:
      return "the private temporary folder cannot be made";
    case PrivateFolderStatus::kNotFolder:
      return "the private temporary folder's name is taken by something that is not a folder";
    case PrivateFolderStatus::kSymbolicLink:
      return "the private temporary folder is a symbolic link";
    case PrivateFolderStatus::kOtherOwner:
      return "the private temporary folder belongs to another user";
    case PrivateFolderStatus::kOpenToOthers:
      return "the private temporary folder is open to other users";
  }
  return "";
}

PrivateFolderStatus CheckPrivateFolder(const std::string& path, unsigned owner) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return PrivateFolderStatus::kCannotCreate;
  if (S_ISLNK(st.st_mode)) return PrivateFolderStatus::kSymbolicLink;
  if (!S_ISDIR(st.st_mode)) return PrivateFolderStatus::kNotFolder;
  if (st.st_uid != owner) return PrivateFolderStatus::kOtherOwner;
  if ((st.st_mode & 0077) != 0) return PrivateFolderStatus::kOpenToOthers;
  return PrivateFolderStatus::kOk;
}

std::string PrivateTempFolder(PrivateFolderStatus* status) {
  const std::string base = BaseFolderPath();
  return MakeOrCheckBase(base, status) ? base : std::string();
}

std::string RunFolder() {
  const std::string base = PrivateTempFolder();
  return base.empty() ? std::string() : Runs().In(base);
}

std::string RunFolderIn(const std::string& given) {
  const std::string base = WithoutTrailingSlashes(given);
  if (base.empty() || !MakeOrCheckBase(base, nullptr)) return {};
  return Runs().In(base);
}

int SweepDeadRunFolders() {
  const std::string base = PrivateTempFolder();
  return base.empty() ? 0 : SweepDeadRunFoldersIn(base);
}

int SweepDeadRunFoldersIn(const std::string& given) {
  const std::string base = WithoutTrailingSlashes(given);
  if (base.empty() || CheckPrivateFolder(base, getuid()) != PrivateFolderStatus::kOk) return 0;
  const int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (baseFd < 0) return 0;
  std::vector<std::string> names;
  if (DIR* d = fdopendir(dup(baseFd))) {
    while (dirent* e = readdir(d)) {
      const std::string_view name = e->d_name;
      if (StartsWith(name, kRunPrefix) || StartsWith(name, kNewRunPrefix)) names.emplace_back(name);
    }
    closedir(d);
  }
  int removed = 0;
  for (const std::string& name : names) {
    if (Runs().IsOurs(base + "/" + name)) continue;
    struct stat st;
    if (fstatat(baseFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != getuid())
      continue;  // a planted link or a stranger's entry: never followed, never removed
    const int folder = openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) continue;
    const int lockFd = openat(folder, kRunLock, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (lockFd < 0) {
      // No lock file: a folder whose sweep was cut short, or one still being
      // made; only an empty one goes (its maker starts again).
      if (errno == ENOENT && unlinkat(baseFd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
      close(folder);
      continue;
    }
    if (flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
      // Its process ended: the lock file goes last, after everything else.
      if (EmptyFolder(folder, kRunLock) && unlinkat(baseFd, name.c_str(), AT_REMOVEDIR) == 0) ++removed;
    }
    close(lockFd);
    close(folder);
  }
  close(baseFd);
  return removed;
}

std::string CreateTempFile(std::string_view prefix, int* fdOut) {
  const std::string dir = RunFolder();
  if (dir.empty()) return {};
  static constexpr std::string_view kSuffix = ".tmp";
  std::string path = dir + "/" + ThreeCharPrefix(prefix) + "XXXXXX" + std::string(kSuffix);
  const int fd = mkostemps(path.data(), static_cast<int>(kSuffix.size()), O_CLOEXEC);
  if (fd < 0) return {};
  if (fdOut) {
    *fdOut = fd;
  } else {
    close(fd);
  }
  return path;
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

bool WriteFileAtomic(const std::string& path, std::string_view data) {
  AtomicFileWriter writer;
  if (!writer.Begin(path)) return false;
  return WriteAll(writer.Descriptor(), data.data(), data.size()) && writer.Commit();
}

// ---------------------------------------------------------------- replacing a file

namespace {

// The process's umask, read without changing it (umask() would, for every
// thread). When it cannot be read, the strictest one is assumed.
mode_t CurrentUmask() {
  std::string status;
  if (ReadWholeFile("/proc/self/status", status)) {
    const size_t at = status.find("\nUmask:");
    if (at != std::string::npos) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(status.c_str() + at + 7, &end, 8);
      if (end != status.c_str() + at + 7 && value <= 0777) return static_cast<mode_t>(value);
    }
  }
  return 077;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

FileReadStatus ReadRegularFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& out) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return FileReadStatus::kCannotOpen;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) return FileReadStatus::kReadFailed;
  if (!S_ISREG(st.st_mode)) return FileReadStatus::kNotRegular;
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxSize) return FileReadStatus::kTooLarge;
  const size_t expected = static_cast<size_t>(st.st_size);
  out.resize(expected);
  size_t got = 0;
  // One byte more than expected is asked for at the end, so that a file that
  // grew is noticed.
  uint8_t extra = 0;
  for (;;) {
    uint8_t* at = got < expected ? out.data() + got : &extra;
    const size_t want = got < expected ? expected - got : 1;
    const ssize_t n = read(fd, at, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return FileReadStatus::kReadFailed;
    }
    if (n == 0) break;
    if (got >= expected) {
      out.clear();
      return FileReadStatus::kReadFailed;
    }
    got += static_cast<size_t>(n);
  }
  if (got != expected) {
    out.clear();
    return FileReadStatus::kReadFailed;
  }
  return FileReadStatus::kOk;
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Begin(const std::string& target, bool privateFile) {
  Abandon();
  m_error = FileWriteError::None;
  m_target = target;
  m_group = -1;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      m_error = FileWriteError::NotRegularFile;
      return false;
    }
    // A read-only file is refused, as a spreadsheet program refuses it, even
    // where the folder would let us rename over it.
    if (!(st.st_mode & S_IWUSR) || access(target.c_str(), W_OK) != 0) {
      m_error = FileWriteError::ReadOnlyTarget;
      return false;
    }
    m_mode = st.st_mode & (privateFile ? 0700 : 0777);
    if (st.st_gid != getegid()) m_group = static_cast<long>(st.st_gid);
  } else {
    m_mode = privateFile ? 0600 : (0644 & ~CurrentUmask());
  }
  // A folder its owner may not write is read-only to us too, as a file is,
  // even for a user (root) whom the permission bits would not stop.
  struct stat folder;
  if (stat(FolderOf(target).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && !(folder.st_mode & S_IWUSR)) {
    m_error = FileWriteError::CannotCreate;
    return false;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%X.part", NextTempNumber());
    std::string path = target + suffix;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      break;
    }
    m_fd = fd;
    m_tempPath = std::move(path);
    m_active = true;
    return true;
  }
  m_error = FileWriteError::CannotCreate;
  return false;
}

bool AtomicFileWriter::Commit() {
  if (!m_active) return false;
  // The group first: changing it may clear set-id bits the mode then sets.
  if (m_group >= 0 && fchown(m_fd, static_cast<uid_t>(-1), static_cast<gid_t>(m_group)) != 0)
    m_group = -1;  // not a member of that group: the file keeps ours
  bool ok = fchmod(m_fd, m_mode) == 0 && fsync(m_fd) == 0;
  if (close(m_fd) != 0) ok = false;
  m_fd = -1;
  if (ok) ok = rename(m_tempPath.c_str(), m_target.c_str()) == 0;
  if (!ok) {
    m_error = FileWriteError::WriteFailed;
    Abandon();
    return false;
  }
  m_active = false;
  m_tempPath.clear();
  // The rename is only durable once the folder is synced; a folder that
  // cannot be synced (some file systems refuse) does not undo the save.
  const int dir = open(FolderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void AtomicFileWriter::Abandon() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
  if (m_active) unlink(m_tempPath.c_str());
  m_active = false;
  m_tempPath.clear();
}

// ---------------------------------------------------------------- reading a file

FileReadOpen OpenFileForReading(const std::string& path, int& fd, uint64_t& size) {
  fd = -1;
  size = 0;
  // O_NONBLOCK keeps a FIFO or device from blocking the open; it means
  // nothing for the regular file that is all we go on with.
  const int opened = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (opened < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileReadOpen::NoSuchFile;
    if (errno == EISDIR || errno == ENXIO) return FileReadOpen::NotRegularFile;
    return FileReadOpen::CannotRead;
  }
  struct stat st;
  if (fstat(opened, &st) != 0) {
    close(opened);
    return FileReadOpen::CannotRead;
  }
  if (!S_ISREG(st.st_mode)) {
    close(opened);
    return FileReadOpen::NotRegularFile;
  }
  const int flags = fcntl(opened, F_GETFL);
  if (flags >= 0) fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
  fd = opened;
  size = static_cast<uint64_t>(st.st_size);
  return FileReadOpen::Ok;
}

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size) {
  char* p = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;  // the file ends before the bytes asked for
    p += n;
    offset += static_cast<uint64_t>(n);
    size -= static_cast<size_t>(n);
  }
  return true;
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
