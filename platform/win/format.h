// printf-style formatting with the Windows conventions (wide "%s" in wide
// calls, "%S" for the other width, "%I64d"), and range-checked hex parsing.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace cf {

// A format text. It can only be built from a string literal, so text that
// comes from a file or a host can never end up interpreted as a format.
template <typename Char>
class FormatLiteral {
 public:
  template <std::size_t N>
  consteval FormatLiteral(const Char (&text)[N]) : m_text(text, N - 1) {}  // NOLINT: implicit on purpose
  constexpr std::basic_string_view<Char> View() const { return m_text; }

 private:
  std::basic_string_view<Char> m_text;
};

// One argument of a formatting call, captured with its type so that a
// conversion never reads an argument as something it is not.
class FormatArg {
 public:
  enum class Kind : uint8_t { kSigned, kUnsigned, kDouble, kWide, kNarrow };

  FormatArg(bool v) : m_kind(Kind::kSigned), m_is64(false), m_signed(v ? 1 : 0) {}
  template <std::signed_integral T>
  FormatArg(T v) : m_kind(Kind::kSigned), m_is64(sizeof(T) == 8), m_signed(v) {}
  template <std::unsigned_integral T>
  FormatArg(T v) : m_kind(Kind::kUnsigned), m_is64(sizeof(T) == 8), m_unsigned(v) {}
  FormatArg(double v) : m_kind(Kind::kDouble), m_double(v) {}
  FormatArg(float v) : m_kind(Kind::kDouble), m_double(v) {}
  FormatArg(std::u16string_view v) : m_kind(Kind::kWide), m_wide(v) {}
  FormatArg(const std::u16string& v) : m_kind(Kind::kWide), m_wide(v) {}
  FormatArg(const char16_t* v) : m_kind(Kind::kWide), m_wide(v ? std::u16string_view(v) : u"(null)") {}
  FormatArg(std::string_view v) : m_kind(Kind::kNarrow), m_narrow(v) {}
  FormatArg(const std::string& v) : m_kind(Kind::kNarrow), m_narrow(v) {}
  FormatArg(const char* v) : m_kind(Kind::kNarrow), m_narrow(v ? std::string_view(v) : "(null)") {}

  Kind GetKind() const { return m_kind; }
  bool Is64() const { return m_is64; }
  int64_t Signed() const { return m_signed; }
  uint64_t Unsigned() const { return m_unsigned; }
  double Double() const { return m_double; }
  std::u16string_view Wide() const { return m_wide; }
  std::string_view Narrow() const { return m_narrow; }

 private:
  Kind m_kind;
  bool m_is64 = false;
  union {
    int64_t m_signed;
    uint64_t m_unsigned;
    double m_double;
  };
  std::u16string_view m_wide;
  std::string_view m_narrow;
};

// The formatting engines behind FormatString and FormatStringA; false on a
// conversion that does not fit its argument, a missing argument or an
// unsupported conversion ("%n" is never supported).
bool FormatInto(std::u16string_view format, std::span<const FormatArg> args, std::u16string& out);
bool FormatInto(std::string_view format, std::span<const FormatArg> args, std::string& out);

// Formats like wsprintfW (plus the floating-point conversions of printf),
// into a buffer that grows as needed. Supported: flags "-+ #0", width and
// precision (digits or "*"), length prefixes h, hh, l, ll, L, I, I32, I64, z,
// j, t, w (the argument's own type decides its width), conversions d i u x X o
// c C s S f F e E g G and "%%". "%s" and "%S" both take a text of either
// width. Returns an empty text when the format does not fit its arguments.
template <typename... Args>
std::u16string FormatString(FormatLiteral<char16_t> format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  std::u16string out;
  if (!FormatInto(format.View(), list, out)) out.clear();
  return out;
}

// The same for 8-bit (UTF-8) text.
template <typename... Args>
std::string FormatStringA(FormatLiteral<char> format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
  std::string out;
  if (!FormatInto(format.View(), list, out)) out.clear();
  return out;
}

// Reads hexadecimal text ("4F81BD", an optional "0x" first, either case)
// into a 32-bit value. False for empty text, any other character, or a value
// that does not fit in 32 bits; `value` is then left as it was.
bool HexToInt(std::u16string_view text, uint32_t& value);
// The same returning the value, 0 when the text is not valid hexadecimal.
uint32_t HexToInt(std::u16string_view text);

}  // namespace cf
