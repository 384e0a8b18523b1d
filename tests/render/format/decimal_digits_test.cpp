// The digits of numbers as display texts round them: significant digits
// correctly rounded from the binary value, then half up at the shown
// places; the quick path for common magnitudes agrees with the general
// conversion everywhere, near halves and at the edges of its range too.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "render/format/decimal_digits.h"

namespace cf::format {
namespace {

std::string Text(const DecimalDigits& d) {
  return std::string(d.digits, static_cast<size_t>(d.count)) + "e" + std::to_string(d.exponent);
}

// The digits through the general conversion alone.
DecimalDigits Reference(double magnitude, int significant) {
  DecimalDigits out;
  char text[48];
  const auto end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, significant - 1).ptr;
  const char* p = text;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') out.digits[out.count++] = *p;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, out.exponent);
  while (out.count > 0 && out.digits[out.count - 1] == '0') --out.count;
  if (out.count == 0) out.exponent = 0;
  return out;
}

TEST(DecimalDigits, RoundedAtTheShownPlaces) {
  struct Case {
    double value;
    int significant, decimals;
    const char* expected;
  };
  const Case cases[] = {
      {1.005, 12, 2, "101e0"},         {2.675, 12, 2, "268e0"},        {0.125, 12, 2, "13e-1"},
      {0.004, 12, 2, "e0"},            {0.005, 12, 2, "1e-2"},         {9.996, 12, 2, "1e1"},
      {2.0 / 3.0, 12, 20, "666666666667e-1"}, {2.0 / 3.0, 15, 20, "666666666666667e-1"},
      {1234567.8, 12, 0, "1234568e6"}, {0.5, 12, 0, "1e0"},            {0.49, 12, 0, "e0"},
      {999999999999.5, 12, 0, "1e12"}, {123456789012.5, 15, 0, "123456789013e11"},
      {1e300, 12, 2, "1e300"},         {5e-324, 12, 400, "494065645841e-324"},
      {1e15, 12, 0, "1e15"},           {1e-5, 12, 10, "1e-5"},         {0.0, 12, 2, "e0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Text(ShownDigits(c.value, c.significant, c.decimals)), c.expected);
    EXPECT_EQ(Text(RoundAtDecimals(SignificantDigits(c.value, c.significant), c.decimals)), c.expected);
  }
  EXPECT_EQ(Text(SignificantDigits(std::numeric_limits<double>::infinity(), 12)), "e0");
  EXPECT_EQ(Text(SignificantDigits(std::numeric_limits<double>::quiet_NaN(), 12)), "e0");
  std::u16string fixed;
  AppendFixed(SignificantDigits(0.0123, 12), fixed);
  fixed += u' ';
  AppendFixed(SignificantDigits(1200, 12), fixed);
  fixed += u' ';
  AppendFixed(DecimalDigits(), fixed);
  EXPECT_EQ(fixed, u"0.0123 1200 0");
}

TEST(DecimalDigits, TheQuickPathAgreesWithTheGeneralConversion) {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> power(-7, 17);
  int checked = 0;
  for (int i = 0; i < 40000; ++i) {
    double value = std::pow(10.0, power(random));
    // Values a cell holds: whole numbers, cents and halves of the last place.
    if (i % 4 == 1) value = std::round(value);
    if (i % 4 == 2) value = std::round(value * 100) / 100;
    if (i % 4 == 3) value = std::round(value * 1000) / 1000 + 0.0005;
    for (int significant : {12, 15}) {
      const DecimalDigits reference = Reference(value, significant);
      ASSERT_EQ(Text(SignificantDigits(value, significant)), Text(reference)) << value;
      for (int decimals : {0, 2, 3}) {
        ASSERT_EQ(Text(ShownDigits(value, significant, decimals)), Text(RoundAtDecimals(reference, decimals)))
            << value << " at " << decimals;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 240000);
}

}  // namespace
}  // namespace cf::format
