// Temporary files and plain file I/O: the private temporary folder, names in
// the GetTempFileName form, whole-file reads and writes that never damage a
// file they fail to replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Why ReadRegularFile failed.
enum class FileReadStatus { kOk, kCannotOpen, kNotRegular, kTooLarge, kReadFailed };

// Reads a whole regular file of at most `maxSize` bytes into `out`. The file
// is opened non-blocking and close-on-exec, so that a FIFO or a device
// named by a caller is refused instead of blocking or streaming; it is read
// to its end and the count must equal the size the file had when opened (a
// file that changes while it is read fails). `out` is empty on failure.
FileReadStatus ReadRegularFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& out);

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
