// Run streams as readable text for test messages: control units as <N>.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/text.h"

namespace cf::test {

inline std::string ShowRuns(std::u16string_view runs) {
  std::string out;
  for (char16_t c : runs) {
    if (c < 32) {
      out += "<" + std::to_string(static_cast<int>(c)) + ">";
    } else {
      out += U8(std::u16string(1, c));
    }
  }
  return out;
}

}  // namespace cf::test
