// The decimal digits of a cell's number as the display texts show them:
// first rounded to the significant digits a cell keeps (12, or 15 in double
// mode), then rounded half up at the places a format shows. Working on the
// decimal digits, not on the binary value, keeps 1.005 at "1.01" under
// "0.00" and 2/3 at ...667.
#pragma once

#include <cstdint>
#include <string>

namespace cf::format {

// A non-negative number as digits d[0] d[1] ... d[count-1] (no trailing
// zeros) worth d[0].d[1]d[2]... x 10^exponent; count 0 is the value 0.
struct DecimalDigits {
  char digits[24];  // only the first `count` hold digits
  int count = 0;
  int exponent = 0;

  bool IsZero() const { return count == 0; }
  // The digit at the place 10^place ('0' outside the significant digits).
  char DigitAt(int place) const {
    const int index = exponent - place;
    return index >= 0 && index < count ? digits[index] : '0';
  }
  // The number of places after the point that the digits reach (0 for a
  // whole number).
  int DecimalPlaces() const { return count == 0 ? 0 : count - 1 - exponent > 0 ? count - 1 - exponent : 0; }
};

// |magnitude| rounded to `significant` digits (1 to 17), correctly from the
// binary value. Infinite or NaN input gives 0.
DecimalDigits SignificantDigits(double magnitude, int significant);

// The digits rounded half up at the place 10^-decimals (decimals may be
// negative: -3 rounds to thousands); may carry into a new first digit.
DecimalDigits RoundAtDecimals(const DecimalDigits& value, int decimals);

// The two roundings together: `significant` digits, then half up at the
// place 10^-decimals.
DecimalDigits ShownDigits(double magnitude, int significant, int decimals);

// Appends the value in fixed notation with all its significant decimals
// ("0.0123", "1200", "0" for zero).
void AppendFixed(const DecimalDigits& value, std::u16string& out);

}  // namespace cf::format
