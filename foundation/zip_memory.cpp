// minizip file functions over a read-only memory block.
#include "foundation/zip_memory.h"

#include <minizip/ioapi.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The state of one open stream, made by MemOpen and freed by MemClose. It borrows the bytes, and
// its position stays between 0 and size, because MemRead and MemSeek both refuse to pass the end.
struct MemoryStream {
  const char* data;
  ZPOS64_T size;
  ZPOS64_T position;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const void* /*name*/, int mode) {
  // Modes other than plain reading are refused, which makes the open fail.
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  const auto* source = static_cast<const std::string_view*>(opaque);
  return new MemoryStream{source->data(), source->size(), 0};
}

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* s = static_cast<MemoryStream*>(stream);
  const ZPOS64_T left = s->position < s->size ? s->size - s->position : 0;
  // Near the end the read is short: at position 90 of 100, a request for 20 gives 10. The minimum
  // is taken in 64 bits and cannot exceed `size`, so the cast loses nothing.
  const uLong n = static_cast<uLong>(std::min<ZPOS64_T>(left, size));
  std::memcpy(buf, s->data + s->position, n);
  s->position += n;
  return n;
}

uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->position; }

long ZCALLBACK MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<MemoryStream*>(stream);
  ZPOS64_T base;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = s->position;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = s->size;
      break;
    default:
      return -1;
  }
  // Written as a subtraction so that base + offset cannot overflow. With size 100 and base 90,
  // offset 10 lands on the end and 20 is refused; the position is then unchanged.
  if (offset > s->size || base > s->size - offset) return -1;
  s->position = base + offset;
  return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf stream) {
  delete static_cast<MemoryStream*>(stream);
  return 0;
}

int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

}  // namespace

// The bytes are not copied, so the caller must keep them alive and unchanged until the returned
// handle is closed.
unzFile OpenZipInMemory(std::string_view bytes) {
  // Only the open reads `opaque`: the stream it makes keeps the block's address.
  auto source = std::make_unique<std::string_view>(bytes);
  zlib_filefunc64_def functions{};
  functions.zopen64_file = MemOpen;
  functions.zread_file = MemRead;
  functions.zwrite_file = MemWrite;
  functions.ztell64_file = MemTell;
  functions.zseek64_file = MemSeek;
  functions.zclose_file = MemClose;
  functions.zerror_file = MemError;
  functions.opaque = source.get();
  // The name is only a label, as MemOpen ignores it.
  return unzOpen2_64("memory", &functions);
}
