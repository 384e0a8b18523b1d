// The input check on UTF-8 bytes that the DOM and the quick document check share.
#include "platform/xml/xml_chars.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace cf::xml {

size_t FindBadCharacter(const char* data, size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  constexpr uint64_t kSpaces = 0x2020202020202020ull;
  while (i < size) {
    // Eight plain printable ASCII bytes at a time: most of any part.
    if (size - i >= 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if ((w & kHigh) == 0 && ((w - kSpaces) & ~w & kHigh) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned b = p[i];
    if (b < 0x80) {
      if (b < 0x20 && b != 0x9 && b != 0xA && b != 0xD) return i;
      ++i;
      continue;
    }
    size_t extra;
    unsigned lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    if (size - i <= extra) return i;
    if (p[i + 1] < lo || p[i + 1] > hi) return i;
    for (size_t k = 2; k <= extra; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
    }
    if (b == 0xEF && p[i + 1] == 0xBF && (p[i + 2] == 0xBE || p[i + 2] == 0xBF)) return i;  // U+FFFE, U+FFFF
    i += extra + 1;
  }
  return std::string::npos;
}

}  // namespace cf::xml
