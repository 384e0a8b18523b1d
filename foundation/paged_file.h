// CPagedFile: a file read and written through a cache of 16 pages of 8192
// bytes, with its own position and size, so that many small reads and writes
// become few large file operations. Dirty pages go back to the file when
// their slot is taken for another page and when the file is closed.
#pragma once

#include <memory>

#include "platform/win/files.h"  // GENERIC_READ, CREATE_ALWAYS, ... of the opens
#include "platform/win/types.h"

class CPagedFile {
 public:
  static constexpr int kPageCount = 16;
  static constexpr int kPageSize = 8192;

  // Error codes of the last operation, besides 0 and the Win32 errors of
  // the file calls (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
  // ERROR_FILE_EXISTS, ERROR_INVALID_PARAMETER, ERROR_NEGATIVE_SEEK for a
  // negative position, ERROR_ALREADY_EXISTS when the file existed before (a
  // success), ERROR_ARITHMETIC_OVERFLOW for a position or size beyond 32 bits).
  static constexpr DWORD kErrorEndOfFile = 0x10001;  // read at or past the end
  static constexpr DWORD kErrorReadPage = 0x10002;   // bringing in a page for reading failed
  static constexpr DWORD kErrorNotOpen = 0x10003;
  static constexpr DWORD kErrorWritePage = 0x10004;  // bringing in or writing back a page failed
  static constexpr DWORD kErrorSeekOrigin = 0x10005;

  CPagedFile();
  // Opens the file when a name is given.
  CPagedFile(const char* name, DWORD disposition, DWORD access);
  // Closes (writing the dirty pages back).
  ~CPagedFile();
  CPagedFile(const CPagedFile&) = delete;
  CPagedFile& operator=(const CPagedFile&) = delete;

  // Opens the file by name (ANSI code page) with a creation disposition
  // (CREATE_ALWAYS, OPEN_ALWAYS, CREATE_NEW, OPEN_EXISTING,
  // TRUNCATE_EXISTING) and GENERIC_READ and/or GENERIC_WRITE. A file that is
  // open is closed first; when that close fails, nothing is opened.
  // 1 on success (the error is then 0 or 183 when the file existed), else 0.
  BOOL Open(const char* name, DWORD disposition, DWORD access);
  // Moves the position: origin 0 to `offset`, 1 by `offset`, 2 to the file
  // size minus `offset`; returns the new position. Not open or another
  // origin: 0. A position below 0 or above 0x7FFFFFFF: -1, position unchanged.
  LONG Seek(LONG offset, int origin);
  // Reads up to `count` bytes from the position, never past the file size;
  // returns the bytes read (fewer when a page could not be read: the error
  // says so) and moves the position on by them.
  LONG Read(void* buffer, LONG count);
  // Writes `count` bytes at the position (-1: a NUL-terminated text without
  // its NUL); a position past the end first fills the gap with zeros.
  // Returns the bytes written (fewer on failure, with the error set) and
  // moves the position on by them. Needs GENERIC_WRITE.
  LONG Write(const void* bytes, LONG count);
  // Writes every dirty page back and closes the file. 1 when everything was
  // written and closed (or nothing was open), 0 otherwise.
  BOOL Close();

  // The error of the last operation.
  DWORD GetError() const { return m_error; }
  bool IsOpen() const { return m_open; }

 private:
  struct Slot;
  // The slot holding page `page`, brought in when needed; null on failure.
  Slot* BringIn(uint32_t page);
  bool WriteBack(Slot& slot);
  // Makes [from, to) part of the file, written as zeros through the cache.
  bool FillZeros(int64_t from, int64_t to);

  DWORD m_error = 0;
  int m_fd = -1;
  bool m_open = false;
  bool m_writable = false;
  std::unique_ptr<Slot[]> m_slots;
  LONG m_size = 0;
  int m_victim = 0;
  LONG m_position = 0;
};
