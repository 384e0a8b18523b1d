// GUID texts: parsing and the registry form.
#include "platform/com/guid.h"

#include <cstdio>

#include "platform/win/text.h"

namespace cf {

// Converts GUIDs between text and the struct. Parsing checks the length and the four dashes,
// gathers sixteen bytes in text order and only then fills the fields, so a failed parse leaves the
// output untouched.
bool ParseGuid(std::u16string_view text, GUID& out) {
  if (text.size() == 38 && text.front() == u'{' && text.back() == u'}') text = text.substr(1, 36);
  if (text.size() != 36 || text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-')
    return false;
  uint8_t bytes[16];
  size_t pos = 0;
  for (int b = 0; b < 16; ++b) {
    if (text[pos] == u'-') ++pos;
    int hi = HexDigitValue(text[pos]), lo = HexDigitValue(text[pos + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[b] = static_cast<uint8_t>(hi * 16 + lo);
    pos += 2;
  }
  // Text puts the high byte first: 1C F2 B1 20 gives 0x1CF2B120 whatever the machine's byte order.
  // The casts keep the shift by 24 out of int's sign bit.
  out.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  out.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  out.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) out.Data4[i] = bytes[8 + i];
  return true;
}

std::string GuidToText(const GUID& guid) {
  // The braced form has 38 characters, 39 with the terminating null.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

}  // namespace cf
