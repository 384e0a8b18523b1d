// What the DOM, the quick document check and the pull parser share about
// XML text: the characters XML 1.0 allows, the input check on UTF-8 bytes,
// searches for markup, and namespace declarations by name.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace cf::xml {

inline bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The whole input must be well-formed UTF-8 holding only characters XML 1.0
// allows. Returns the offset of the first fault, or npos.
size_t FindBadCharacter(const char* data, size_t size);

// Does [p, end) begin with the ASCII text `s`?
template <size_t N>
inline bool StartsWith(const char* p, const char* end, const char (&s)[N]) {
  constexpr size_t n = N - 1;
  return static_cast<size_t>(end - p) >= n && std::memcmp(p, s, n) == 0;
}

// The first occurrence of the ASCII text `s` in [p, end), or null.
template <size_t N>
const char* Find(const char* p, const char* end, const char (&s)[N]) {
  constexpr size_t n = N - 1;
  while (static_cast<size_t>(end - p) >= n) {
    p = static_cast<const char*>(std::memchr(p, s[0], static_cast<size_t>(end - p) - n + 1));
    if (!p) return nullptr;
    if (std::memcmp(p, s, n) == 0) return p;
    ++p;
  }
  return nullptr;
}

// The prefix an xmlns attribute declares: "" for xmlns, "p" for xmlns:p;
// false when the attribute is no declaration.
inline bool DeclaredPrefix(std::string_view attrName, std::string_view& prefix) {
  if (attrName.size() < 5 || attrName.compare(0, 5, "xmlns") != 0) return false;
  if (attrName.size() == 5) {
    prefix = {};
    return true;
  }
  if (attrName[5] != ':') return false;
  prefix = attrName.substr(6);
  return true;
}

}  // namespace cf::xml
