// Reading the streams of an OLE compound file (structured storage), opened
// read-only: the file is never written, committed or locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace cf {

// The eight bytes every compound file begins with.
constexpr unsigned char kCompoundFileSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// True when the file can be read and begins with the signature.
bool HasCompoundFileSignature(const std::string& path);

// One compound file and at most one open stream of its root storage.
class CompoundFile {
 public:
  // Unavailable: the compound-file library cannot be loaded on this machine.
  enum class OpenResult { Ok, CannotRead, NotCompoundFile, Damaged, Unavailable };

  CompoundFile();
  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // Opens the file (UTF-8 path) read-only; closes what was open before.
  OpenResult Open(const std::string& path);
  bool IsOpen() const;
  // Closes the stream and the file. False when nothing was open.
  bool Close();

  // Opens a stream of the root storage by name; closes the stream open
  // before. False when the file is not open, the name is missing or names a
  // storage.
  bool OpenStream(std::string_view name);
  bool HasStream() const;
  // Size in bytes of the open stream (0 when none).
  uint64_t StreamSize() const;
  // Bytes of the open stream not yet read.
  uint64_t Remaining() const;
  // Reads exactly `count` bytes from the stream's position. False, with the
  // position unknown, when fewer bytes are there or the file cannot be read.
  bool Read(void* buffer, size_t count);
  // Closes the open stream. False when none was open.
  bool CloseStream();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace cf
