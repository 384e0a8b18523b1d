// Decimal digits of a double, rounded as the display texts round.
#include "render/format/decimal_digits.h"

#include <charconv>
#include <cmath>

namespace cf::format {

namespace {

// Drops trailing zeros; a value of only zeros becomes 0.
void Trim(DecimalDigits& value) {
  while (value.count > 0 && value.digits[value.count - 1] == '0') --value.count;
  if (value.count == 0) value.exponent = 0;
}

}  // namespace

DecimalDigits SignificantDigits(double magnitude, int significant) {
  DecimalDigits out;
  magnitude = std::fabs(magnitude);
  if (!std::isfinite(magnitude) || magnitude == 0.0) return out;
  if (significant < 1) significant = 1;
  if (significant > 17) significant = 17;
  // "d.ddddde+XX": the digits, correctly rounded, and the exponent.
  char text[48];
  const auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, significant - 1);
  const char* p = text;
  const char* end = result.ptr;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') out.digits[out.count++] = *p;
  int exponent = 0;
  if (p < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
  out.exponent = exponent;
  Trim(out);
  return out;
}

DecimalDigits RoundAtDecimals(const DecimalDigits& value, int decimals) {
  const int keep = value.exponent + 1 + decimals;  // digits kept
  if (keep >= value.count) return value;
  DecimalDigits out;
  if (keep < 0) return out;
  const bool up = value.digits[keep] >= '5';
  out = value;
  out.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && out.digits[i] == '9') out.digits[i--] = '0';
    if (i >= 0) {
      ++out.digits[i];
    } else {
      // Every kept digit carried (or none was kept): a new first digit.
      for (int k = out.count; k > 0; --k) out.digits[k] = out.digits[k - 1];
      out.digits[0] = '1';
      ++out.count;
      ++out.exponent;
    }
  }
  Trim(out);
  return out;
}

void AppendFixed(const DecimalDigits& value, std::u16string& out) {
  if (value.exponent < 0 || value.count == 0) {
    out += u'0';
  } else {
    for (int place = value.exponent; place >= 0; --place) out += static_cast<char16_t>(value.DigitAt(place));
  }
  const int places = value.DecimalPlaces();
  if (places == 0) return;
  out += u'.';
  for (int place = -1; place >= -places; --place) out += static_cast<char16_t>(value.DigitAt(place));
}

}  // namespace cf::format
