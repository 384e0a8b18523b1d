// Locale-independent number texts (std::to_chars / std::from_chars), bounded
// integer parses, the leading-number parse of drawing texts and xsd:boolean
// flags.
#include "model/workbook/number_text.h"

#include <charconv>
#include <cmath>

#include "model/formula/cell_ref.h"

namespace {

// Writes numbers as ASCII into a small stack buffer and widens the result to UTF-16, and reads
// them back through templates that give UTF-8 and UTF-16 texts the same rules. The Parse functions
// that return bool want the whole text to fit, apart from XML white space around it, and leave the
// output untouched when they fail. ParseLeadingInt32 is the lenient one: it takes the number at
// the front and ignores the rest. No state is kept between calls.
std::u16string Widen(const char* first, const char* last) {
  std::u16string text;
  text.reserve(static_cast<size_t>(last - first));
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a wrong
  // UTF-16 unit.
  for (const char* p = first; p != last; ++p) text.push_back(static_cast<unsigned char>(*p));
  return text;
}

bool IsXmlSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

template <typename Char>
std::basic_string_view<Char> TrimXmlSpace(std::basic_string_view<Char> text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Copies the checked characters into buf, then converts that: " +1.50E+3 " is trimmed, becomes
// "1.50e3" and gives 1500.
template <typename Char>
bool ParseDoubleImpl(std::basic_string_view<Char> text, double& value) {
  text = TrimXmlSpace(text);
  // Check the lexical form first: from_chars alone would also take "inf",
  // "nan" and hexadecimal forms, which are no cell values.
  char buf[400];
  size_t n = 0;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A plus sign is skipped, not copied, because from_chars does not accept one in front.
    if (text[i] == '-') buf[n++] = '-';
    ++i;
  }
  // Counts digits on both sides of the point, so ".5" and "5." pass while "." and a lone sign
  // fail.
  size_t digits = 0;
  const auto take = [&](char c) {
    // A text too long for the buffer is refused, not cut, since a cut number would have another
    // value.
    if (n >= sizeof(buf)) return false;
    buf[n++] = c;
    return true;
  };
  while (i < text.size() && IsDigit(text[i])) {
    if (!take(static_cast<char>(text[i++]))) return false;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    if (!take('.')) return false;
    ++i;
    while (i < text.size() && IsDigit(text[i])) {
      if (!take(static_cast<char>(text[i++]))) return false;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    if (!take('e')) return false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      if (text[i] == '-' && !take('-')) return false;
      ++i;
    }
    size_t expDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      if (!take(static_cast<char>(text[i++]))) return false;
      ++expDigits;
    }
    // "1e" is refused here; from_chars would read the 1 and stop before the e.
    if (expDigits == 0) return false;
  }
  if (i != text.size()) return false;
  double v = 0;
  const auto res = std::from_chars(buf, buf + n, v);
  // Values beyond the range of a double, such as 1e999, come back as an error and are refused.
  if (res.ec != std::errc() || res.ptr != buf + n || !std::isfinite(v)) return false;
  value = v;
  return true;
}

template <typename Char>
bool ParseBoundedIntImpl(std::basic_string_view<Char> text, int32_t minValue, int32_t maxValue, int32_t& value) {
  text = TrimXmlSpace(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // A minus sign is not read, so no text can meet a negative upper bound.
  if (text.empty() || maxValue < 0) return false;
  int64_t v = 0;
  for (Char c : text) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
    // Tested after each digit, so v stays small enough for the next step and a long run of digits
    // cannot overflow. With a maximum of 100, "105" goes 1, 10, 105 and fails.
    if (v > maxValue) return false;
  }
  // The lower bound has to wait for the last digit, as the leading digits alone may be below it.
  if (v < minValue) return false;
  value = static_cast<int32_t>(v);
  return true;
}

template <typename Char>
bool ParseXsdBooleanImpl(std::basic_string_view<Char> text, bool& value) {
  text = TrimXmlSpace(text);
  const auto is = [&](std::string_view word) {
    // The match is exact and case-sensitive: "TRUE" is not a boolean here.
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (text[i] != static_cast<Char>(word[i])) return false;
    return true;
  };
  if (is("1") || is("true")) {
    value = true;
    return true;
  }
  if (is("0") || is("false")) {
    value = false;
    return true;
  }
  return false;
}

}  // namespace

std::u16string IntToString(int32_t value) {
  // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
  char buf[16];
  const auto res = std::to_chars(buf, buf + sizeof(buf), value);
  return Widen(buf, res.ptr);
}

std::u16string Int64ToString(int64_t value) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof(buf), value);
  return Widen(buf, res.ptr);
}

// Infinities and NaN have no digits and give an empty text.
std::u16string DoubleToString(double value) {
  char buf[32];
  const size_t n = cf::DoubleDigits(value, buf);
  return Widen(buf, buf + n);
}

namespace cf {

// The caller provides at least 32 characters; no terminating zero is written, so the returned
// length marks the end. 0 means there is no text.
size_t DoubleDigits(double value, char* out) {
  if (!std::isfinite(value)) return 0;
  // Negative zero compares equal to 0 too, so it is written as "0" and not "-0".
  if (value == 0) {
    out[0] = '0';
    return 1;
  }
  // The shortest round-trip form of a double takes at most 24 characters.
  const auto res = std::to_chars(out, out + 32, value);
  if (res.ec != std::errc()) return 0;
  for (char* c = out; c != res.ptr; ++c) {
    // to_chars writes a small e, so 1e+20 becomes 1E+20.
    if (*c == 'e') *c = 'E';
  }
  return static_cast<size_t>(res.ptr - out);
}

bool ParseDouble(std::u16string_view text, double& value) { return ParseDoubleImpl(text, value); }
bool ParseDouble(std::string_view text, double& value) { return ParseDoubleImpl(text, value); }

bool ParseBoundedInt(std::u16string_view text, int32_t minValue, int32_t maxValue, int32_t& value) {
  return ParseBoundedIntImpl(text, minValue, maxValue, value);
}
bool ParseBoundedInt(std::string_view text, int32_t minValue, int32_t maxValue, int32_t& value) {
  return ParseBoundedIntImpl(text, minValue, maxValue, value);
}

// The text counts rows from 1 while kLastRow counts from 0, hence the + 1. The number is handed
// back still counted from 1.
bool ParseRowNumber(std::u16string_view text, int32_t& number) { return ParseBoundedInt(text, 1, kLastRow + 1, number); }
bool ParseRowNumber(std::string_view text, int32_t& number) { return ParseBoundedInt(text, 1, kLastRow + 1, number); }
bool ParseColumnNumber(std::u16string_view text, int32_t& number) {
  return ParseBoundedInt(text, 1, kLastColumn + 1, number);
}
bool ParseColumnNumber(std::string_view text, int32_t& number) {
  return ParseBoundedInt(text, 1, kLastColumn + 1, number);
}

bool ParseXsdBoolean(std::u16string_view text, bool& value) { return ParseXsdBooleanImpl(text, value); }
bool ParseXsdBoolean(std::string_view text, bool& value) { return ParseXsdBooleanImpl(text, value); }

// A malformed or empty text counts as not set; callers that must tell it from "0" use
// ParseXsdBoolean.
bool IsFlagSet(std::u16string_view text) {
  bool v = false;
  return ParseXsdBooleanImpl(text, v) && v;
}
bool IsFlagSet(std::string_view text) {
  bool v = false;
  return ParseXsdBooleanImpl(text, v) && v;
}

}  // namespace cf

// "  -12px" gives -12, and a text without a leading number gives 0, so the result does not tell a
// failed read from a zero.
int32_t ParseLeadingInt32(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  // The negative side reaches one further: 2147483648 against 2147483647.
  const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Larger numbers stop at the limit instead of wrapping, and the remaining digits are not read.
    if (value >= limit) {
      value = limit;
      break;
    }
  }
  // Negated while still 64 bits wide, as 2147483648 does not fit an int32_t before the sign is
  // applied.
  return static_cast<int32_t>(negative ? -value : value);
}
