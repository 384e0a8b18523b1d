// printf-style formatting over typed arguments, and hex parsing.
#include "platform/win/format.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/win/text.h"

namespace cf {

namespace {

// Width and precision beyond this are treated as a broken format rather than
// an instruction to allocate without bound.
constexpr int kMaxFieldSize = 1 << 20;

// One parsed directive, built fresh by FormatCore for each % and then read by the Put functions.
// Once parsing is done, width is zero or more and precision is -1 or more. Pad and PutText cast
// them to size_t and depend on that, since a negative width would become a huge fill count.
struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;  // -1: not given
  int lengthBits = 0;  // 8 or 16 for hh/h, 0 otherwise
};

// ---------------------------------------------------------------------------
// Output helpers, one per code-unit width

void AppendAscii(std::u16string& out, std::string_view text) {
  // The cast keeps a byte above 0x7F from being sign-extended into a code unit such as 0xFF80.
  for (char c : text) out.push_back(static_cast<unsigned char>(c));
}
void AppendAscii(std::string& out, std::string_view text) { out.append(text); }

// Surrogate values and values above 0x10FFFF become U+FFFD, so the output stays well-formed.
// Larger planes need a pair: U+1F600 less 0x10000 is 0xF600, whose top bits give 0xD83D and whose
// low ten bits give 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}
// Goes through UTF-16 so that both widths replace the same bad values.
void AppendCodePoint(std::string& out, char32_t cp) {
  std::u16string w;
  AppendCodePoint(w, cp);
  out += Utf16ToUtf8(w);
}

// The unnamed pointer is never read. It only lets PutString pick the overload by output type,
// since C++ does not overload on return type alone.
std::u16string ToOutput(std::u16string_view wide, std::u16string*) { return std::u16string(wide); }
std::u16string ToOutput(std::string_view narrow, std::u16string*) { return Utf8ToUtf16Lossy(narrow); }
std::string ToOutput(std::u16string_view wide, std::string*) { return Utf16ToUtf8(wide); }
std::string ToOutput(std::string_view narrow, std::string*) { return std::string(narrow); }

// Cuts a text to at most `limit` code units without splitting a character.
void Truncate(std::u16string& text, size_t limit) {
  if (text.size() <= limit) return;
  text.resize(limit);
  // A high surrogate left at the end has lost its other half, so it goes too and the result is one
  // unit shorter than the limit.
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
}
void Truncate(std::string& text, size_t limit) {
  if (text.size() <= limit) return;
  // text[cut] is in range because the text is longer than the limit. With the bytes C3 A9 and a
  // limit of 1, the byte at 1 is a continuation, so cut moves to 0 and the character is dropped
  // whole.
  size_t cut = limit;
  // Step back over continuation bytes to the start of the cut character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
}

template <typename String>
void Pad(String& out, const Directive& field, size_t used, typename String::value_type fill) {
  // Counts code units, not characters, and adds nothing when the text already fills the width.
  for (size_t i = used; i < static_cast<size_t>(field.width); ++i) out.push_back(fill);
}

// Writes `prefix` (sign or 0x) and `body` (digits) into a field.
template <typename String>
void PutField(String& out, const Directive& field, std::string_view prefix, std::string_view body, bool zeroPadAllowed) {
  const size_t used = prefix.size() + body.size();
  // Left alignment is tested first, so it wins over the zero flag.
  if (field.left) {
    AppendAscii(out, prefix);
    AppendAscii(out, body);
    Pad(out, field, used, ' ');
  } else if (field.zero && zeroPadAllowed) {
    // The prefix goes before the zeros: "%05d" with -42 gives "-0042".
    AppendAscii(out, prefix);
    Pad(out, field, used, '0');
    AppendAscii(out, body);
  } else {
    Pad(out, field, used, ' ');
    AppendAscii(out, prefix);
    AppendAscii(out, body);
  }
}

template <typename String>
void PutText(String& out, const Directive& field, String text) {
  // Truncation comes before padding, so the fill is measured on the shortened text: "%5.2s" with
  // "abc" gives three spaces and "ab".
  if (field.precision >= 0) Truncate(text, static_cast<size_t>(field.precision));
  if (field.left) {
    out += text;
    Pad(out, field, text.size(), ' ');
  } else {
    Pad(out, field, text.size(), ' ');
    out += text;
  }
}

// ---------------------------------------------------------------------------
// Conversions

bool ReadInt(const FormatArg& arg, int64_t& value) {
  if (arg.GetKind() == FormatArg::Kind::kSigned) {
    value = arg.Signed();
  } else if (arg.GetKind() == FormatArg::Kind::kUnsigned) {
    // A 32-bit unsigned argument is reinterpreted as signed, so 0xFFFFFFFF prints as -1 under %d,
    // while a 64-bit one keeps its full range.
    value = arg.Is64() ? static_cast<int64_t>(arg.Unsigned()) : static_cast<int32_t>(arg.Unsigned());
  } else {
    return false;
  }
  return true;
}

bool ReadUnsigned(const FormatArg& arg, uint64_t& value) {
  if (arg.GetKind() == FormatArg::Kind::kUnsigned) {
    value = arg.Unsigned();
  } else if (arg.GetKind() == FormatArg::Kind::kSigned) {
    // A negative 32-bit argument prints as its 32-bit pattern, as printf does.
    value = arg.Is64() ? static_cast<uint64_t>(arg.Signed())
                       : static_cast<uint32_t>(static_cast<int32_t>(arg.Signed()));
  } else {
    return false;
  }
  return true;
}

// Splits the value into a prefix and a digit string, applies the precision to the digits, and
// leaves the width to PutField. False means the argument is not an integer, and nothing is
// appended then.
template <typename String>
bool PutInteger(String& out, const Directive& field, char conv, const FormatArg& arg) {
  std::string_view prefix;
  char sign[2] = {0, 0};
  uint64_t magnitude = 0;
  int base = 10;
  if (conv == 'd' || conv == 'i') {
    int64_t v;
    if (!ReadInt(arg, v)) return false;
    // Narrowing happens before the sign is taken, so "%hd" with 70000 prints 4464.
    if (field.lengthBits == 16) v = static_cast<int16_t>(v);
    if (field.lengthBits == 8) v = static_cast<int8_t>(v);
    // Negating in unsigned arithmetic avoids signed overflow for the smallest int64_t, whose
    // magnitude does not fit in int64_t.
    magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (v < 0) sign[0] = '-';
    else if (field.plus) sign[0] = '+';
    else if (field.space) sign[0] = ' ';
    if (sign[0]) prefix = std::string_view(sign, 1);
  } else {
    if (!ReadUnsigned(arg, magnitude)) return false;
    if (field.lengthBits == 16) magnitude = static_cast<uint16_t>(magnitude);
    if (field.lengthBits == 8) magnitude = static_cast<uint8_t>(magnitude);
    if (conv == 'x' || conv == 'X') {
      base = 16;
      // Zero gets no prefix. Keeping the prefix apart from the digits lets zero padding fall
      // between them: "%#06x" with 255 gives "0x00ff".
      if (field.alternate && magnitude != 0) prefix = conv == 'x' ? "0x" : "0X";
    } else if (conv == 'o') {
      base = 8;
    }
  }
  // The longest result is 22 octal digits for a full 64-bit value, so to_chars cannot run out of
  // room here.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof(buf), magnitude, base);
  std::string digits(buf, res.ptr);
  if (conv == 'X')
    for (char& c : digits)
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  if (field.precision >= 0) {
    // An explicit precision of 0 prints no digits for the value 0, though the field is still
    // padded to its width.
    if (field.precision == 0 && magnitude == 0) digits.clear();
    if (digits.size() < static_cast<size_t>(field.precision))
      digits.insert(0, static_cast<size_t>(field.precision) - digits.size(), '0');
  }
  // Done after the precision, whose zeros may already supply the leading 0: "%#.3o" with 8 is
  // "010" and gains nothing. It also restores a single 0 when the step above cleared the digits.
  if (conv == 'o' && field.alternate && (digits.empty() || digits[0] != '0')) digits.insert(0, 1, '0');
  // A given precision turns zero padding off, so "%08.3d" with 5 gives five spaces and "005".
  PutField(out, field, prefix, digits, field.precision < 0);
  return true;
}

// Integer arguments are accepted and converted to double, so magnitudes above 2^53 may be rounded.
// Text arguments are refused.
template <typename String>
bool PutFloat(String& out, const Directive& field, char conv, const FormatArg& arg) {
  double v;
  if (arg.GetKind() == FormatArg::Kind::kDouble) {
    v = arg.Double();
  } else if (arg.GetKind() == FormatArg::Kind::kSigned) {
    v = static_cast<double>(arg.Signed());
  } else if (arg.GetKind() == FormatArg::Kind::kUnsigned) {
    v = static_cast<double>(arg.Unsigned());
  } else {
    return false;
  }
  const bool upper = conv == 'F' || conv == 'E' || conv == 'G';
  const char lower = static_cast<char>(upper ? conv - 'A' + 'a' : conv);
  const std::chars_format fmt = lower == 'f'   ? std::chars_format::fixed
                                : lower == 'e' ? std::chars_format::scientific
                                               : std::chars_format::general;
  const int precision = field.precision < 0 ? 6 : field.precision;
  // In fixed form the largest double has 309 digits before the point, so 400 characters beyond the
  // precision leave room for them and the point.
  std::string buf(static_cast<size_t>(precision) + 400, '\0');
  // The sign is taken off here and passed on as a prefix, so zero padding can follow it. Negative
  // zero needs signbit because it does not compare below zero.
  const double magnitude = v < 0 || (v == 0 && std::signbit(v)) ? -v : v;
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, fmt, precision);
  if (res.ec != std::errc()) return false;
  buf.resize(static_cast<size_t>(res.ptr - buf.data()));
  if (upper)
    for (char& c : buf)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  char sign[2] = {0, 0};
  if (v < 0 || (v == 0 && std::signbit(v))) sign[0] = '-';
  else if (field.plus) sign[0] = '+';
  else if (field.space) sign[0] = ' ';
  const bool finite = std::isfinite(v);
  // Infinity and NaN are padded with spaces even under the zero flag, so "%05f" with infinity
  // gives two spaces and "inf".
  PutField(out, field, sign[0] ? std::string_view(sign, 1) : std::string_view(), buf, finite);
  return true;
}

template <typename String>
bool PutChar(String& out, const Directive& field, const FormatArg& arg) {
  uint64_t cp;
  if (!ReadUnsigned(arg, cp)) return false;
  String text;
  // The range check must come before the cast to 32 bits, or 0x100000041 would be cut down to "A".
  AppendCodePoint(text, static_cast<char32_t>(cp > 0x10FFFF ? 0xFFFD : cp));
  // A precision has no effect on a character; left in place, "%.0c" would truncate it to nothing.
  Directive noPrecision = field;
  noPrecision.precision = -1;
  PutText(out, noPrecision, std::move(text));
  return true;
}

// The text is converted to the output encoding before PutText cuts it, so precision counts output
// units. An "é" under "%.1s" survives in UTF-16 but is dropped in UTF-8, where it takes two bytes.
template <typename String>
bool PutString(String& out, const Directive& field, const FormatArg& arg) {
  if (arg.GetKind() == FormatArg::Kind::kWide) {
    PutText(out, field, ToOutput(arg.Wide(), static_cast<String*>(nullptr)));
  } else if (arg.GetKind() == FormatArg::Kind::kNarrow) {
    PutText(out, field, ToOutput(arg.Narrow(), static_cast<String*>(nullptr)));
  } else {
    return false;
  }
  return true;
}

// Reads a width or precision: digits, or "*" taking the next argument.
template <typename Char>
bool ReadField(std::basic_string_view<Char> format, size_t& i, std::span<const FormatArg> args, size_t& next,
               int& value, bool& fromArg) {
  fromArg = false;
  if (i < format.size() && format[i] == '*') {
    ++i;
    if (next >= args.size()) return false;
    int64_t v;
    if (!ReadInt(args[next++], v)) return false;
    // Both bounds are checked while the value is still 64-bit, which makes the cast to int exact
    // and lets FormatCore negate a width without overflow.
    if (v > kMaxFieldSize || v < -kMaxFieldSize) return false;
    value = static_cast<int>(v);
    fromArg = true;
    return true;
  }
  // With no digits the result is 0 and still a success, so "%d" has width 0 and "%.d" has
  // precision 0.
  int64_t v = 0;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
    v = v * 10 + (format[i] - '0');
    // Checking after each digit stops a long run of digits before v can overflow.
    if (v > kMaxFieldSize) return false;
    ++i;
  }
  value = static_cast<int>(v);
  return true;
}

// Copies literal units and handles directives from left to right. Each takes its arguments in
// order: a "*" width, a "*" precision, then the value, so "%-*.*s" uses three. Surplus arguments
// are ignored. On failure `out` keeps the text built so far. `format` must not view `out`, which
// is cleared first.
template <typename Char, typename String>
bool FormatCore(std::basic_string_view<Char> format, std::span<const FormatArg> args, String& out) {
  out.clear();
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const Char ch = format[i];
    if (ch != '%') {
      out.push_back(ch);
      continue;
    }
    // A lone % at the end of the format is an error, not literal text.
    if (++i >= format.size()) return false;
    if (format[i] == '%') {
      out.push_back('%');
      continue;
    }
    Directive field;
    // Flags may come in any order and may repeat. A leading 0 is taken here as a flag, so "%08d"
    // reaches ReadField as width 8.
    for (; i < format.size(); ++i) {
      const Char f = format[i];
      if (f == '-') field.left = true;
      else if (f == '+') field.plus = true;
      else if (f == ' ') field.space = true;
      else if (f == '#') field.alternate = true;
      else if (f == '0') field.zero = true;
      else break;
    }
    bool fromArg = false;
    if (!ReadField(format, i, args, next, field.width, fromArg)) return false;
    if (field.width < 0) {  // a negative "*" width means left alignment
      field.left = true;
      field.width = -field.width;
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (!ReadField(format, i, args, next, field.precision, fromArg)) return false;
      // A negative "*" precision counts as not given, so the conversion falls back to its default.
      if (field.precision < 0) field.precision = -1;
    }
    // Length prefixes: the argument's own type already fixes its width.
    if (i + 2 < format.size() && format[i] == 'I' &&
        ((format[i + 1] == '6' && format[i + 2] == '4') || (format[i + 1] == '3' && format[i + 2] == '2'))) {
      i += 3;
    } else if (i < format.size() && format[i] == 'h') {
      ++i;
      // Unlike the other prefixes, h and hh change the result: PutInteger cuts the value to this
      // many bits.
      field.lengthBits = 16;
      if (i < format.size() && format[i] == 'h') {
        ++i;
        field.lengthBits = 8;
      }
    } else {
      while (i < format.size() && (format[i] == 'l' || format[i] == 'L' || format[i] == 'I' || format[i] == 'z' ||
                                   format[i] == 'j' || format[i] == 't' || format[i] == 'w'))
        ++i;
    }
    if (i >= format.size()) return false;
    const Char conv = format[i];
    // Units above 0x7F are refused before the cast to char, which would otherwise turn 0x0164 into
    // "d".
    if (conv == 'n' || conv == 'p' || conv > 0x7F) return false;
    if (next >= args.size()) return false;
    const FormatArg& arg = args[next++];
    const char c = static_cast<char>(conv);
    bool ok;
    switch (c) {
      // The letter only has to suit the kind of argument; a mismatch such as %d with text makes
      // the Put function return false and ends the whole call.
      case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        ok = PutInteger(out, field, c, arg);
        break;
      case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
        ok = PutFloat(out, field, c, arg);
        break;
      case 'c': case 'C':
        ok = PutChar(out, field, arg);
        break;
      // Both cases act alike, because the argument's own kind tells whether its text is wide or
      // narrow.
      case 's': case 'S':
        ok = PutString(out, field, arg);
        break;
      default:
        ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions

bool FormatInto(std::u16string_view format, std::span<const FormatArg> args, std::u16string& out) {
  return FormatCore(format, args, out);
}

// Literal text is copied byte by byte. UTF-8 passes through intact, since no byte of a multi-byte
// character equals "%".
bool FormatInto(std::string_view format, std::span<const FormatArg> args, std::string& out) {
  return FormatCore(format, args, out);
}

// Takes an optional 0x or 0X prefix and needs at least one digit after it, so "0x" alone fails.
// `value` is written only on success.
bool HexToInt(std::u16string_view text, uint32_t& value) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty()) return false;
  uint64_t v = 0;
  for (char16_t c : text) {
    const int d = HexDigitValue(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<uint64_t>(d);
    // Testing after each digit keeps v below 2^36, so it cannot wrap. Leading zeros are harmless,
    // while "100000000" fails at its ninth digit.
    if (v > std::numeric_limits<uint32_t>::max()) return false;
  }
  value = static_cast<uint32_t>(v);
  return true;
}

// Returns 0 on failure, which looks the same as a parsed zero; callers that must tell them apart
// need the other overload.
uint32_t HexToInt(std::u16string_view text) {
  uint32_t v = 0;
  return HexToInt(text, v) ? v : 0;
}

}  // namespace cf
