// Kanji numerals: digit-by-digit replacement in each mode, the positional
// numeral with its units and group units, its fallbacks, and the run-stream
// forms that leave control arguments alone.
#include <gtest/gtest.h>

#include "platform/win/text.h"
#include "render/format/kanji_numerals.h"

namespace cf::format {
namespace {

TEST(KanjiNumerals, DigitsReplacedOneByOne) {
  EXPECT_EQ(DigitsToKanji(u"2024/1/5", kNumeralKanji), u"二〇二四/一/五");
  EXPECT_EQ(DigitsToKanji(u"2024/1/5", kNumeralWide), u"２０２４/１/５");
  EXPECT_EQ(DigitsToKanji(u"2024/1/5", kNumeralWideUnits), u"２０２４/１/５");
  EXPECT_EQ(DigitsToKanji(u"1,053.9", kNumeralFormal), u"壱,〇伍参.九");
  EXPECT_EQ(DigitsToKanji(u"", kNumeralKanji), u"");
}

TEST(KanjiNumerals, PositionalNumerals) {
  struct Case {
    const char16_t* text;
    double value;
    int mode;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"12", 12, kNumeralKanji, u"十二"},
      {u"105", 105, kNumeralKanji, u"百五"},
      {u"1000", 1000, kNumeralKanji, u"千"},
      {u"10000", 10000, kNumeralKanji, u"一万"},
      {u"110000", 110000, kNumeralKanji, u"十一万"},
      {u"20000000", 20000000, kNumeralKanji, u"二千万"},
      {u"100010", 100010, kNumeralKanji, u"十万十"},
      {u"100100000", 100100000, kNumeralKanji, u"一億十万"},
      {u"1000000000", 1e9, kNumeralKanji, u"十億"},
      {u"1000000000000", 1e12, kNumeralKanji, u"一兆"},
      {u"12345", 12345, kNumeralKanji, u"一万二千三百四十五"},
      {u"1.05", 1.05, kNumeralKanji, u"一.〇五"},
      {u"-12", -12, kNumeralKanji, u"-十二"},
      {u"12", 12, kNumeralFormal, u"壱拾弐"},
      {u"10", 10, kNumeralFormal, u"壱拾"},
      {u"1000", 1000, kNumeralFormal, u"壱阡"},
      {u"10000", 10000, kNumeralFormal, u"壱萬"},
      {u"12", 12, kNumeralWideUnits, u"十２"},
      {u"2024", 2024, kNumeralWideUnits, u"２千２十４"},
      // The largest integer part written with units: 16 digits.
      {u"1234567890123456", 1234567890123456.0, kNumeralKanji,
       u"千二百三十四兆五千六百七十八億九千十二万三千四百五十六"},
      // Positions from the value, digits from the text: the walk ends with the text.
      {u"12", 12345, kNumeralKanji, u"一万二千"},
      // Digit by digit: a value of 0, a text with a ",", 17 digits or more.
      {u"0", 0, kNumeralKanji, u"〇"},
      {u"00", 0, kNumeralKanji, u"〇〇"},
      {u"1,234", 1234, kNumeralKanji, u"一,二三四"},
      {u"10000000000000000", 1e16, kNumeralKanji, u"一〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇〇"},
      {u"1.23457E+20", 1.23457e20, kNumeralKanji, u"一.二三四五七E+二〇"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.text));
    EXPECT_EQ(U8(FormatKanjiNumeral(c.text, c.value, c.mode)), U8(c.expected));
  }
}

TEST(KanjiNumerals, RunStreamArgumentsStayAsTheyAre) {
  // Blank and fill characters and a colour index are arguments, not digits.
  const std::u16string runs{1, 11, 10, u'1', u'5', 3, u'0', 4, u'7'};
  EXPECT_EQ(RunsDigitsToKanji(runs, kNumeralKanji), (std::u16string{1, 11, 10, u'一', u'五', 3, u'0', 4, u'7'}));
  EXPECT_EQ(RunsKanjiNumeral(runs, 15, kNumeralKanji), (std::u16string{1, 11, 10, u'十', u'五', 3, u'0', 4, u'7'}));
  // A "," that is an argument does not turn the positional numeral off.
  const std::u16string blankComma{1, u'1', u'2', 3, u','};
  EXPECT_EQ(RunsKanjiNumeral(blankComma, 12, kNumeralKanji), (std::u16string{1, u'十', u'二', 3, u','}));
}

}  // namespace
}  // namespace cf::format
