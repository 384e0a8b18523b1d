// Text conversions: UTF-8, UTF-16 and the "ANSI" code page. Every conversion
// of the component goes through here so that the code-page choice lives in
// one place.
#pragma once

#include <string>
#include <string_view>

namespace cf {

// Code page numbers the component uses.
constexpr unsigned kCodePageUtf8 = 65001;
constexpr unsigned kCodePageShiftJis = 932;

// The "ANSI" code page: UTF-8 unless CELLFORGE_CODEPAGE=932 selects Shift-JIS.
unsigned AnsiCodePage();

// Strict UTF-8 to UTF-16: false on any ill-formed sequence (overlong forms,
// surrogates, values past U+10FFFF, truncated sequences). `out` is replaced.
bool Utf8ToUtf16(std::string_view in, std::u16string& out);
// Lenient form: ill-formed sequences become U+FFFD.
std::u16string Utf8ToUtf16Lossy(std::string_view in);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD (returned through *lossy).
std::string Utf16ToUtf8(std::u16string_view in, bool* lossy = nullptr);

// Conversions through a code page (65001 or 932). They fail (false) when a
// byte sequence or a character has no mapping; nothing becomes "?" silently.
bool CodePageToWide(unsigned codePage, std::string_view in, std::u16string& out);
bool WideToCodePage(unsigned codePage, std::u16string_view in, std::string& out);

// The same through the ANSI code page.
bool AnsiToWide(std::string_view in, std::u16string& out);
bool WideToAnsi(std::u16string_view in, std::string& out);

// As much of the text as fits in `maxBytes` bytes of the code page, cut
// before a character that would not fit whole (a surrogate pair counts as
// one character), so a caller's buffer never ends in half a character.
// False when a character has no mapping; `out` then holds the characters
// before it.
bool WideToCodePagePrefix(unsigned codePage, std::u16string_view in, size_t maxBytes, std::string& out);
bool WideToAnsiPrefix(std::u16string_view in, size_t maxBytes, std::string& out);

// Conveniences for literals and tests: ASCII/UTF-8 <-> UTF-16.
inline std::u16string U16(std::string_view utf8) { return Utf8ToUtf16Lossy(utf8); }
inline std::string U8(std::u16string_view utf16) { return Utf16ToUtf8(utf16); }

// The value of a hexadecimal digit (either case), or -1 for any other
// character.
constexpr int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Appends one code point (at most U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// ASCII-only case folding helpers (names in packages are compared this way).
char16_t AsciiLower(char16_t c);
bool EqualsNoCaseAscii(std::u16string_view a, std::u16string_view b);
bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
bool StartsWithNoCaseAscii(std::u16string_view text, std::u16string_view prefix);
// The order of two texts with ASCII letters folded: negative, 0 or positive.
int CompareNoCaseAscii(std::u16string_view a, std::u16string_view b);

}  // namespace cf
