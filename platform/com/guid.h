// GUIDs (interface and class identifiers) and their text form.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
  bool operator==(const GUID& o) const {
    return Data1 == o.Data1 && Data2 == o.Data2 && Data3 == o.Data3 &&
           std::memcmp(Data4, o.Data4, 8) == 0;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFCLSID = const GUID&;
using REFGUID = const GUID&;

// The all-zero identifier: "no interface" where a call takes one.
inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};

namespace cf {
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional).
bool ParseGuid(std::u16string_view text, GUID& out);
// The registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string GuidToText(const GUID& guid);
}  // namespace cf
