// Temporary files and plain file I/O: the private temporary folder, names in
// the GetTempFileName form, whole-file reads and writes that never damage a
// file they fail to replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/types.h"

namespace cf {

// The private per-user temporary folder: $TMPDIR (or /tmp) + "/cellforge-<uid>",
// created with mode 0700. Refused (empty result) when it exists as a symlink,
// is not a directory, is owned by another user or is open to others.
std::string PrivateTempFolder();

// Creates a new file in the private folder named like GetTempFileName: the
// first three characters of `prefix`, a hexadecimal number, ".tmp". The file
// is created exclusively with mode 0600 and close-on-exec. On success returns
// the path and, when `fd` is given, the open descriptor (write-only) through it
// (otherwise the file is closed). Empty on failure.
std::string CreateTempFile(std::string_view prefix, int* fd = nullptr);

// Deletes the regular files of this user in the private folder whose names
// begin with the first three characters of `prefix` and end in ".tmp".
// Returns the number deleted. Nothing outside that folder is touched.
int DeleteStaleTempFiles(std::string_view prefix);

// Writes every byte, looping over partial writes and EINTR.
bool WriteAll(int fd, const void* data, size_t size);

// Reads a whole file into `out`. False when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

// Replaces `path` with `data` atomically: writes a new file beside the target,
// syncs it and renames it over the target. A failure leaves the target as it was.
bool WriteFileAtomic(const std::string& path, std::string_view data);

// A file written beside a target and renamed over it only on Commit; the
// destructor removes it when it was not committed.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the new file beside `target`. False when the folder cannot take it.
  bool Begin(const std::string& target);
  // Path of the file being written (valid after Begin).
  const std::string& TempPath() const { return m_tempPath; }
  // Syncs and renames over the target. False leaves the target untouched.
  bool Commit();
  // Removes the file being written.
  void Abandon();

 private:
  std::string m_target;
  std::string m_tempPath;
  bool m_active = false;
};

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
