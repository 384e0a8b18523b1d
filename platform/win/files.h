// Temporary files and plain file I/O: the private temporary folder, names in
// the GetTempFileName form, whole-file reads and writes that never damage a
// file they fail to replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/types.h"

namespace cf {

// ---------------------------------------------------------------- private temporary files

// Why the private base folder was refused.
enum class PrivateFolderStatus {
  kOk,
  kCannotCreate,  // it does not exist and cannot be made
  kNotFolder,     // something other than a folder has its name
  kSymbolicLink,  // its name is a symbolic link
  kOtherOwner,    // another user owns it
  kOpenToOthers,  // its group or others have rights on it
};
// The reason in one short line ("" for kOk).
const char* PrivateFolderReason(PrivateFolderStatus status);

// The private per-user base folder of temporary files:
// $XDG_RUNTIME_DIR/cellforge when XDG_RUNTIME_DIR names an absolute folder,
// else $TMPDIR (or /tmp) + "/cellforge-<uid>"; created with mode 0700.
// Refused (empty result, the reason in *status) when it is a symbolic link,
// not a folder, owned by another user or open to others.
std::string PrivateTempFolder(PrivateFolderStatus* status = nullptr);
// The checks of a base folder that exists, for the user `owner`.
PrivateFolderStatus CheckPrivateFolder(const std::string& path, unsigned owner);

// This process's run folder in the base folder, "run-" and six characters,
// made on first use: it holds an flock on its "run.lock" while the process
// lives, so that the start-up sweep of another process leaves it alone.
// The temporary files of the process are made in it. A forked child makes
// a run folder of its own; on a normal exit the folder is removed. Empty
// when the base folder is refused or the folder cannot be made.
std::string RunFolder();
// The same for a base folder given by the caller (checked as above).
std::string RunFolderIn(const std::string& base);

// Removes the run folders of processes that ended: every "run-" folder of
// the base whose lock can be taken, never one of this process. Inside such a
// folder regular files and symbolic links are unlinked without following
// them, then the folder goes; a symbolic link or anything but a folder of
// ours in the base is left alone, and nothing outside the base is touched.
// Returns the number of folders removed.
int SweepDeadRunFolders();
int SweepDeadRunFoldersIn(const std::string& base);

// Creates a new file in this process's run folder, named like
// GetTempFileName: the first three characters of `prefix`, six random
// characters, ".tmp". The file is created exclusively with mode 0600 and
// close-on-exec. On success returns the path and, when `fd` is given, the
// open descriptor (read-write) through it (otherwise the file is closed).
// Empty on failure.
std::string CreateTempFile(std::string_view prefix, int* fd = nullptr);

// Writes every byte, looping over partial writes and EINTR.
bool WriteAll(int fd, const void* data, size_t size);

// Reads a whole file into `out`. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

// Why ReadRegularFile failed.
enum class FileReadStatus { kOk, kCannotOpen, kNotRegular, kTooLarge, kReadFailed };

// Reads a whole regular file of at most `maxSize` bytes into `out`. The file
// is opened non-blocking and close-on-exec, so that a FIFO or a device
// named by a caller is refused instead of blocking or streaming; it is read
// to its end and the count must equal the size the file had when opened (a
// file that changes while it is read fails). `out` is empty on failure.
FileReadStatus ReadRegularFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& out);

// Replaces `path` with `data` atomically: writes a new file beside the target,
// syncs it and renames it over the target. A failure leaves the target as it
// was; a target read-only for its owner (or not writable by this user) is refused.
bool WriteFileAtomic(const std::string& path, std::string_view data);

// ---------------------------------------------------------------- replacing a file

// Why an AtomicFileWriter refused or failed.
enum class FileWriteError {
  None,
  ReadOnlyTarget,  // the target is read-only for its owner, or this user may not write it
  NotRegularFile,  // the target is a folder or some other kind of file
  CannotCreate,    // the new file cannot be made beside the target
  WriteFailed,     // a write, the sync, the close or the rename failed
};

// A file written beside a target and renamed over it only on Commit; the
// destructor removes it when it was not committed.
//
// The new file is created once, exclusively, without following a symbolic
// link, close-on-exec and with mode 0600, and is written through Descriptor().
// On Commit it takes the permission bits of the target it replaces (and its
// group where this user may set it); a new target gets 0644 less the umask.
// A private file (one that holds what was encrypted) gets 0600 when new and
// keeps only the owner's bits of the target it replaces. After the rename
// the folder is synced, so that a crash cannot lose the rename.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Checks the target and creates the new file beside it. False (see Error)
  // when the target may not be replaced or the folder cannot take the file.
  bool Begin(const std::string& target, bool privateFile = false);
  // Path and open descriptor of the file being written (valid after Begin).
  const std::string& TempPath() const { return m_tempPath; }
  int Descriptor() const { return m_fd; }
  // Sets the mode, syncs, closes and renames over the target. False leaves
  // the target untouched.
  bool Commit();
  // Closes and removes the file being written.
  void Abandon();
  FileWriteError Error() const { return m_error; }

 private:
  std::string m_target;
  std::string m_tempPath;
  int m_fd = -1;
  bool m_active = false;
  unsigned m_mode = 0600;  // the mode the file takes on Commit
  long m_group = -1;       // the group it takes, -1 to leave it
  FileWriteError m_error = FileWriteError::None;
};

// ---------------------------------------------------------------- reading a file

enum class FileReadOpen {
  Ok,
  NoSuchFile,      // nothing at the path (or a folder of it is missing)
  NotRegularFile,  // a folder, a FIFO, a device...
  CannotRead,      // no permission, or another error
};

// Opens a regular file for reading, close-on-exec and without blocking on a
// FIFO or device. On Ok, `fd` holds the descriptor (the caller closes it)
// and `size` the file's size.
FileReadOpen OpenFileForReading(const std::string& path, int& fd, uint64_t& size);

// Reads exactly `size` bytes at `offset`, looping over partial reads and EINTR.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size);

// Does a file (of any kind) exist at `path`?
bool FileExists(const std::string& path);
// Removes a file; false when it could not be removed.
bool RemoveFile(const std::string& path);

}  // namespace cf

// ---------------------------------------------------------------------------
// Files opened the way CreateFile opens them (the paged file's file calls):
// its access rights and creation dispositions, reads and writes at an offset,
// and the Win32 error codes of what failed.

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

namespace cf {

// Opens the regular file `path` (UTF-8) with a creation disposition and
// GENERIC_READ and/or GENERIC_WRITE; a file it creates gets mode 0600. The
// descriptor is close-on-exec and never blocks on the open (a FIFO or device
// is refused as access denied). Returns the descriptor with its size in
// *size, and `error` 0, or ERROR_ALREADY_EXISTS when CREATE_ALWAYS or
// OPEN_ALWAYS found the file (CREATE_ALWAYS empties it). On failure -1 and
// the Win32 error: ERROR_INVALID_PARAMETER for an unknown disposition or
// TRUNCATE_EXISTING without GENERIC_WRITE, ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_FILE_EXISTS, ERROR_ACCESS_DENIED, ...
int OpenFileForAccess(const std::string& path, DWORD disposition, DWORD access, LONG& error, int64_t* size);
// Reads or writes exactly `count` bytes at `offset`, over partial transfers
// and EINTR. A short read is a failure.
bool ReadFileAt(int fd, void* data, size_t count, int64_t offset);
bool WriteFileAt(int fd, const void* data, size_t count, int64_t offset);
// Closes a descriptor of OpenFileForAccess: ERROR_SUCCESS, or the Win32
// error of a close that failed (the descriptor is gone either way).
LONG CloseFileForAccess(int fd);

}  // namespace cf
