// Number texts: shortest round-trip doubles, locale-independent reading,
// bounded integer parses (row and column numbers among them) and xsd:boolean
// flags.
#include "model/workbook/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "platform/win/text.h"

namespace {

using cf::U16;
using cf::U8;

// Checks the conversions between numbers and text in both directions, mostly from tables of a text
// and its expected result. Doubles are written and read back to show that no bit of the value is
// lost, and the locale test repeats this under a decimal comma. Where a parse can fail, the output
// variable often starts with a value that no valid case has, which shows whether a refused text
// left it alone. The bounded integer, row and column tests look at both sides of each limit.
TEST(DoubleToString, ShortestTextThatReadsBack) {
  // Exponents have a sign and at least two digits, as in 1E-04, and negative zero loses its sign.
  // A large number is not always written with an exponent: 123456789012345678 comes out in full,
  // with its nearest 17 digits and a zero.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {3, "3"},
      {100, "100"},
      {-42.25, "-42.25"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},  // 15 digits would write 0.3, another number
      {1e20, "1E+20"},
      {123456789012345678.0, "123456789012345680"},
      {0.0001, "1E-04"},
      {5e-324, "5E-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {-0.0, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(DoubleToString(c.value)), c.text) << c.text;
  // These values need many digits or lie far from 1. 9007199254740993 is 2^53 + 1, which no double
  // holds, so the literal is already rounded to 9007199254740992 before it is written.
  for (double v : {1.0 / 3, 2.0 / 3, 1e-300, 123456.789e10, 9007199254740993.0, 0.1 + 0.7}) {
    double back = 0;
    ASSERT_TRUE(cf::ParseDouble(DoubleToString(v), back)) << v;
    EXPECT_EQ(back, v);
  }
}

// The empty text stands for "no number"; ParseDouble refuses empty text, "inf" and "nan" in turn.
TEST(DoubleToString, RefusesNanAndInfinity) {
  EXPECT_TRUE(DoubleToString(std::numeric_limits<double>::quiet_NaN()).empty());
  EXPECT_TRUE(DoubleToString(std::numeric_limits<double>::infinity()).empty());
  EXPECT_TRUE(DoubleToString(-std::numeric_limits<double>::infinity()).empty());
}

TEST(ParseDouble, LexicalForms) {
  // White space is allowed around a number but not inside it. Digits may be absent on one side of
  // the point but not on both, and 1e400 is refused, not turned into infinity.
  const struct {
    const char* text;
    bool valid;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},    {" 2 ", true, 2},      {"+3", true, 3},      {"-1e3", true, -1000},
      {".5", true, 0.5},     {"5.", true, 5},       {"1E+20", true, 1e20}, {"007", true, 7},
      {"inf", false, 0},     {"INF", false, 0},     {"nan", false, 0},    {"0x10", false, 0},
      {"1,5", false, 0},     {"", false, 0},        {" ", false, 0},      {"1e400", false, 0},
      {"1e", false, 0},      {"e5", false, 0},      {"--1", false, 0},    {"1.5x", false, 0},
      {"+", false, 0},       {".", false, 0},       {"1 2", false, 0},
  };
  for (const auto& c : cases) {
    // No valid case has the value -7, so finding it afterwards shows that a refused text left the
    // output unchanged.
    double v = -7;
    EXPECT_EQ(cf::ParseDouble(U16(c.text), v), c.valid) << c.text;
    EXPECT_EQ(v, c.valid ? c.value : -7) << c.text;
    double v8 = -7;
    EXPECT_EQ(cf::ParseDouble(std::string_view(c.text), v8), c.valid) << c.text;
  }
}

TEST(ParseDouble, IndependentOfTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because a later setlocale call may overwrite the string that old points to.
  const std::string saved = old ? old : "C";
  // With a decimal point in the locale the test would prove nothing, so it is skipped when neither
  // locale is installed.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma (scripts/setup generates de_DE.UTF-8)";
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");  // the locale really is one
  double v = 0;
  EXPECT_TRUE(cf::ParseDouble(u"1.25", v));
  EXPECT_EQ(v, 1.25);
  EXPECT_EQ(U8(DoubleToString(1.25)), "1.25");
  // The locale belongs to the whole process and would affect later tests. The checks above are
  // EXPECTs, so a failure still reaches this line.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ParseBoundedInt, LimitsOfTheRange) {
  int32_t v = 0;
  EXPECT_TRUE(cf::ParseBoundedInt(u"0", 0, 2147483647, v));
  EXPECT_TRUE(cf::ParseBoundedInt(u"2147483647", 0, 2147483647, v));
  EXPECT_EQ(v, 2147483647);
  // One above the largest int32_t is refused and does not wrap to a negative number. Both ends of
  // the range belong to it.
  EXPECT_FALSE(cf::ParseBoundedInt(u"2147483648", 0, 2147483647, v));
  EXPECT_FALSE(cf::ParseBoundedInt(u"4", 5, 9, v));
}

TEST(XsdBoolean, OneTrueZeroFalse) {
  const struct {
    const char* text;
    bool valid, value;
  } cases[] = {
      {"1", true, true},    {"true", true, true},  {" true ", true, true}, {"0", true, false},
      {"false", true, false}, {"TRUE", false, false}, {"yes", false, false}, {"2", false, false},
      {"", false, false},   {"01", false, false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so a parse that reports success without
    // writing fails.
    bool v = !c.value;
    EXPECT_EQ(cf::ParseXsdBoolean(U16(c.text), v), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    // IsFlagSet can't report bad text: "yes" and "TRUE" read as false, just like "0".
    EXPECT_EQ(cf::IsFlagSet(U16(c.text)), c.valid && c.value) << c.text;
    EXPECT_EQ(cf::IsFlagSet(std::string_view(c.text)), c.valid && c.value) << c.text;
  }
}

TEST(IntToString, Limits) {
  EXPECT_EQ(U8(IntToString(0)), "0");
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would have a
  // wider type.
  EXPECT_EQ(U8(IntToString(-2147483647 - 1)), "-2147483648");
  EXPECT_EQ(U8(Int64ToString(9223372036854775807LL)), "9223372036854775807");
  EXPECT_EQ(U8(Int64ToString(-42)), "-42");
}

// Rows end at 1048576 (2^20) and columns at 16384 (2^14), so 16385 is a row but not a column.
// Signs, leading zeros and outer white space are accepted; fractions and exponents are not.
TEST(ParseRowNumber, RowsAndColumnsOfTheSheet) {
  const struct {
    const char* text;
    bool row, column;
    int32_t value;
  } cases[] = {
      {"1", true, true, 1},
      {"16384", true, true, 16384},
      {"16385", true, false, 16385},
      {"1048576", true, false, 1048576},
      {"1048577", false, false, 0},
      {"4294967297", false, false, 0},  // no wrap to 1
      {"99999999999999999999", false, false, 0},
      {"0", false, false, 0},
      {"007", true, true, 7},
      {"+5", true, true, 5},
      {" 9\t", true, true, 9},
      {"-1", false, false, 0},
      {"1.0", false, false, 0},
      {"1e3", false, false, 0},
      {"", false, false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = -3;
    EXPECT_EQ(cf::ParseRowNumber(U16(c.text), v), c.row) << c.text;
    if (c.row) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    int32_t w = -3;
    EXPECT_EQ(cf::ParseColumnNumber(std::string_view(c.text), w), c.column) << c.text;
    // Only the column parse is checked for leaving its output unchanged on failure.
    if (!c.column) {
      EXPECT_EQ(w, -3) << c.text;
    }
  }
}

}  // namespace
