// IStream, the byte stream through which objects persist themselves, and a
// stream over growable memory (what a stream on global memory is to its
// callers): reads, writes past the end, seeks, a size, copies, clones that
// share the bytes with a position of their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/unknown.h"

constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
constexpr HRESULT STG_E_SEEKERROR = static_cast<HRESULT>(0x80030019u);

// Where a seek counts from.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

// What Stat tells: the stream's size.
struct STATSTG {
  ULONGLONG cbSize = 0;
};

struct ISequentialStream : IUnknown {
  static constexpr GUID kIid = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
  // Reads up to `size` bytes; *read (may be null) gets the count, short at the end (S_OK still).
  virtual HRESULT Read(void* data, ULONG size, ULONG* read) = 0;
  virtual HRESULT Write(const void* data, ULONG size, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
  static constexpr GUID kIid = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // Moves the position; the new position goes to *position (may be null).
  // A position before the start is refused; one past the end is allowed.
  virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* position) = 0;
  virtual HRESULT SetSize(ULONGLONG size) = 0;
  // Copies up to `size` bytes from the position into `target`.
  virtual HRESULT CopyTo(IStream* target, ULONGLONG size, ULONGLONG* read, ULONGLONG* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULONGLONG offset, ULONGLONG size, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULONGLONG offset, ULONGLONG size, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** clone) = 0;
};

namespace cf {

// A new stream over memory holding a copy of `bytes`, positioned at its
// start. It grows up to `mostBytes`; a write past that fails with
// STG_E_MEDIUMFULL and changes nothing.
ComPtr<IStream> CreateMemoryStream(std::string_view bytes = {}, uint64_t mostBytes = uint64_t{1} << 32);
// The whole content of a stream made by CreateMemoryStream (or of any
// stream, read from its start); its position is left as it was.
bool StreamBytes(IStream* stream, std::string& out);

}  // namespace cf
