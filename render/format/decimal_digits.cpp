// Decimal digits of a double, rounded as the display texts round.
#include "render/format/decimal_digits.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace cf::format {

namespace {

// Drops trailing zeros; a value of only zeros becomes 0.
void Trim(DecimalDigits& value) {
  while (value.count > 0 && value.digits[value.count - 1] == '0') --value.count;
  if (value.count == 0) value.exponent = 0;
}

// The powers of ten a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr uint64_t kIntegerPowers[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull};

// The common case without the general conversion: a magnitude from 1e-5 to
// 1e15 scaled by one exact power of ten to the integer of its `significant`
// digits (`digits` x 10^(exponent - significant + 1)). False when the
// scaled value lies too near a half to round it surely (the general
// conversion then decides).
bool FastScaled(double magnitude, int significant, uint64_t& digits, int& exponent) {
  if (!(magnitude >= 1e-5 && magnitude < 1e15) || significant > 15) return false;
  // The decimal exponent from the binary one (log10(2) is about 1233/4096);
  // it may be one too low, which the first attempt below mends.
  const int binary = static_cast<int>((std::bit_cast<uint64_t>(magnitude) >> 52) & 0x7FF) - 1023;
  exponent = (binary * 1233) >> 12;
  const double top = kExactPowers[significant], bottom = kExactPowers[significant - 1];
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int shift = significant - 1 - exponent;
    const double scaled = shift >= 0 ? magnitude * kExactPowers[shift] : magnitude / kExactPowers[-shift];
    const double whole = static_cast<double>(static_cast<uint64_t>(scaled));  // below 1e16: exact
    if (whole >= top) {
      ++exponent;
      continue;
    }
    if (whole < bottom) {
      --exponent;
      continue;
    }
    // One rounding in the scaling: the error stays below two units in the
    // last place of `scaled`.
    const double rest = scaled - whole;
    if (std::fabs(rest - 0.5) <= scaled * 4.5e-16) return false;
    digits = static_cast<uint64_t>(whole) + (rest > 0.5 ? 1 : 0);
    if (digits >= kIntegerPowers[significant]) {
      digits /= 10;  // 999...9.6 rounds up to the next power of ten
      ++exponent;
    }
    return true;
  }
  return false;
}

// The `count` digits of an integer below 10^count.
void SetDigits(uint64_t digits, int count, int exponent, DecimalDigits& out) {
  out.count = count;
  int i = count;
  for (; i >= 2; i -= 2) {
    const uint64_t rest = digits / 100;
    const unsigned pair = static_cast<unsigned>(digits - rest * 100);
    digits = rest;
    out.digits[i - 1] = static_cast<char>('0' + pair % 10);
    out.digits[i - 2] = static_cast<char>('0' + pair / 10);
  }
  if (i == 1) out.digits[0] = static_cast<char>('0' + digits);
  out.exponent = exponent;
  Trim(out);
}

bool FastDigits(double magnitude, int significant, DecimalDigits& out) {
  uint64_t digits = 0;
  int exponent = 0;
  if (!FastScaled(magnitude, significant, digits, exponent)) return false;
  SetDigits(digits, significant, exponent, out);
  return true;
}

}  // namespace

DecimalDigits SignificantDigits(double magnitude, int significant) {
  DecimalDigits out;
  magnitude = std::fabs(magnitude);
  if (!std::isfinite(magnitude) || magnitude == 0.0) return out;
  if (significant < 1) significant = 1;
  if (significant > 17) significant = 17;
  if (FastDigits(magnitude, significant, out)) return out;
  out = DecimalDigits();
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

DecimalDigits ShownDigits(double magnitude, int significant, int decimals) {
  magnitude = std::fabs(magnitude);
  uint64_t digits = 0;
  int exponent = 0;
  if (significant < 1 || significant > 15 || !FastScaled(magnitude, significant, digits, exponent))
    return RoundAtDecimals(SignificantDigits(magnitude, significant), decimals);
  DecimalDigits out;
  const int keep = exponent + 1 + decimals;
  if (keep >= significant) {
    SetDigits(digits, significant, exponent, out);
    return out;
  }
  if (keep < 0) return out;
  // Half up at the place kept, in integers.
  const uint64_t unit = kIntegerPowers[significant - keep];
  digits = (digits + unit / 2) / unit;
  if (digits == 0) return out;
  if (digits >= kIntegerPowers[keep]) {
    SetDigits(digits, keep + 1, exponent + 1, out);
  } else {
    SetDigits(digits, keep, exponent, out);
  }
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
