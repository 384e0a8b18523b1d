// Display texts under number formats: the table of codes and values with
// the texts a spreadsheet program shows, the run streams the cell text
// writer gets (kind, colour, fill and blank units), values that formats
// give no say, hostile and huge codes and values, the double mode, the
// formatter's store of read codes and formatters on several threads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/text.h"
#include "render/format/display_text.h"
#include "tests/render/format/format_cases.h"
#include "tests/render/format/run_text.h"

namespace cf::format {
namespace {

CellValue ValueOf(const test::FormatCase& c) {
  return c.isText ? CellValue::Text(c.text) : CellValue::Number(c.number);
}

std::string Show(std::u16string_view runs) { return test::ShowRuns(runs); }

// ------------------------------------------------------------ The table

TEST(DisplayText, EveryRowOfTheTable) {
  DisplayTextFormatter formatter;
  DisplayText shown;
  for (const test::FormatCase& c : test::FormatCases()) {
    SCOPED_TRACE(U8(c.code) + " with " + (c.isText ? U8(c.text) : std::to_string(c.number)));
    formatter.Format(ValueOf(c), c.code, shown);
    EXPECT_EQ(Show(shown.text), Show(c.shown));
    EXPECT_EQ(shown.color, c.color);
    // The one-shot call gives the same.
    const DisplayText once = FormatDisplayText(ValueOf(c), c.code);
    EXPECT_EQ(once.runs, shown.runs);
    // The colour stands right after the kind unit.
    if (c.color >= 0) {
      ASSERT_GE(shown.runs.size(), 3u);
      EXPECT_EQ(shown.runs[1], 11);
      EXPECT_EQ(shown.runs[2], c.color);
    }
  }
}

// ------------------------------------------------------------ Run streams

struct RunCase {
  std::u16string_view code;
  CellValue value;
  std::u16string runs;
};

TEST(DisplayText, RunStreamsCarryKindColourFillAndBlanks) {
  const RunCase cases[] = {
      {u"*-0", CellValue::Number(5), std::u16string{1, 4, u'-', u'5'}},
      {u"#,##0_);(#,##0)", CellValue::Number(1234), std::u16string{1, u'1', u',', u'2', u'3', u'4', 3, u')'}},
      {u"#,##0_);(#,##0)", CellValue::Number(-1234), u"\x01(1,234)"},
      {u"[Red]0;[Blue]0", CellValue::Number(-5), std::u16string{1, 11, 12, u'5'}},
      {u"[Red]0;[Blue]0", CellValue::Number(5), std::u16string{1, 11, 10, u'5'}},
      {u"0", CellValue::Text(u"abc"), u"abc"},  // a text as stored: no kind unit
      {u"@", CellValue::Text(u"abc"), u"\x02" u"abc"},
      {u"0;-0;", CellValue::Number(0), u""},
      {u"yyyy", CellValue::Number(2958465.5), std::u16string{1, 4, u'#'}},
      {u"[Blue]yyyy", CellValue::Number(-700000), std::u16string{1, 11, 12, 4, u'#'}},
      {u"[h]:mm", CellValue::Number(1e10), std::u16string{1, 4, u'#'}},
      // The accounting format of the built-in table (id 41).
      {u"_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ ", CellValue::Number(1234),
       std::u16string{1, 3, u' ', 4, u' ', u'1', u',', u'2', u'3', u'4', 3, u' '}},
      {u"_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ ", CellValue::Number(0),
       std::u16string{1, 3, u' ', 4, u' ', u'-', 3, u' '}},
      {u"_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ ", CellValue::Text(u"x"),
       std::u16string{2, 3, u' ', u'x', 3, u' '}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(U8(c.code));
    EXPECT_EQ(Show(FormatDisplayText(c.value, c.code).runs), Show(c.runs));
  }
}

TEST(DisplayText, FillAndBlanksAreReportedBesideTheText) {
  const DisplayText fill = FormatDisplayText(CellValue::Number(5), u"\"$\"* 0");
  EXPECT_EQ(fill.text, u"$5");
  EXPECT_EQ(fill.fill, u' ');
  EXPECT_EQ(fill.fillAt, 1u);
  EXPECT_EQ(fill.kind, DisplayKind::kNumber);

  const DisplayText blank = FormatDisplayText(CellValue::Number(1234), u"#,##0_);(#,##0)");
  EXPECT_EQ(blank.text, u"1,234 ");
  ASSERT_EQ(blank.blanks.size(), 1u);
  EXPECT_EQ(blank.blanks[0], (DisplayBlank{5, u')'}));
  EXPECT_EQ(blank.fill, 0);

  const DisplayText hidden = FormatDisplayText(CellValue::Number(5), u";;;");
  EXPECT_EQ(hidden.kind, DisplayKind::kNone);
  EXPECT_TRUE(hidden.runs.empty());
}

// ------------------------------------------------------------ Values formats give no say

TEST(DisplayText, LogicalsErrorsEmptyCellsAndNonNumbers) {
  const DisplayText yes = FormatDisplayText(CellValue::Logical(true), u"0.00");
  EXPECT_EQ(yes.kind, DisplayKind::kLogical);
  EXPECT_EQ(yes.text, u"TRUE");
  EXPECT_EQ(FormatDisplayText(CellValue::Logical(false), u"@\"!\"").text, u"FALSE");

  const DisplayText error = FormatDisplayText(CellValue::Error(u"#DIV/0!"), u"0.00;[Red]-0.00");
  EXPECT_EQ(error.kind, DisplayKind::kError);
  EXPECT_EQ(error.text, u"#DIV/0!");
  EXPECT_EQ(error.color, -1);

  const DisplayText empty = FormatDisplayText(CellValue(), u"\"never\"");
  EXPECT_EQ(empty.kind, DisplayKind::kNone);
  EXPECT_TRUE(empty.runs.empty());

  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    const DisplayText shown = FormatDisplayText(CellValue::Number(bad), u"0.00");
    EXPECT_EQ(shown.kind, DisplayKind::kError);
    EXPECT_EQ(shown.text, u"#NUM!");
  }
}

// ------------------------------------------------------------ Unsafe input

TEST(DisplayText, CharactersThatReadAsControlUnitsAreReplacedInTheRunStream) {
  // A TAB would read as a font size and swallow four units; U+0001 as the
  // number flag; U+0004 as a fill.
  const std::u16string stored = std::u16string(u"a\tb") + char16_t(1) + u"c" + char16_t(4) + u"\nd";
  const DisplayText as = FormatDisplayText(CellValue::Text(stored), u"General");
  EXPECT_EQ(as.text, stored);  // the plain text keeps what was stored
  EXPECT_EQ(as.runs, u"a b\uFFFDc\uFFFD\nd");

  const DisplayText through = FormatDisplayText(CellValue::Text(stored), u"@");
  EXPECT_EQ(through.runs, u"\x02" u"a b\uFFFDc\uFFFD\nd");
  // A control character in the code's own literals and after "_" and "*".
  const std::u16string code = std::u16string(u"0\"") + char16_t(9) + u"\"_" + char16_t(5) + u"*" + char16_t(0);
  const DisplayText literal = FormatDisplayText(CellValue::Number(7), code);
  EXPECT_EQ(Show(literal.runs), Show(std::u16string{1, u'7', u' ', 3, 0xFFFD, 4, 0xFFFD}));
}

// Every result is a well-formed run stream: units 3, 4 and 11 have their
// argument, the kind unit comes first, no other unit below 12 but the line
// feed and the carriage return.
void ExpectWellFormed(const std::u16string& runs, const std::u16string& code) {
  for (size_t i = 0; i < runs.size(); ++i) {
    const char16_t u = runs[i];
    if (i == 0 && (u == 1 || u == 2)) continue;
    if (u == 3 || u == 4 || u == 11) {
      ASSERT_LT(i + 1, runs.size()) << Show(code);
      ++i;
      continue;
    }
    ASSERT_TRUE(u >= 12 || u == 10) << "unit " << static_cast<int>(u) << " at " << i << " for " << Show(code);
  }
}

TEST(DisplayText, RandomCodesAndValuesGiveWellFormedStreams) {
  // Codes built from the pieces of the code language, good and broken.
  const std::u16string_view pieces[] = {
      u"0",     u"#",     u"?",      u".",    u",",     u"%",      u"E+",     u"e-",   u"/",    u"8",
      u"16",    u"@",     u";",      u"\"",   u"\"x\"", u"\\",     u"*",      u"_",    u"[",    u"]",
      u"[Red]", u"[<0]",  u"[>=5]",  u"[$-411]", u"[$¥-411]", u"[h]", u"[mm]", u"[ss]", u"y",   u"m",
      u"d",     u"h",     u"s",      u"n",    u"g",     u"e",      u"aaa",    u"AM/PM", u"A/P", u"General",
      u"[DBNum1]", u"[DBNum2]", u"[DBNum3]", u"[$-FFFF]", u" ", u"-", u"(", u"年", u"\t", u"\x01"};
  const double values[] = {0,      -0.0,   1,        -1,     0.5,     -0.5,   1.005,  123456789012.0, 1e-7,
                           1e100,  -1e300, 1e-310,   45000.25, 2958465, 2958466, -700000, 0.99999999, 59.5,
                           1e16,   -3.75,  4.25e15,  std::numeric_limits<double>::max()};
  std::mt19937 random(20240501);
  DisplayTextFormatter formatter;
  DisplayText shown;
  for (int round = 0; round < 3000; ++round) {
    std::u16string code;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) code += pieces[random() % std::size(pieces)];
    for (double value : values) {
      formatter.Format(CellValue::Number(value), code, shown);
      ExpectWellFormed(shown.runs, code);
      if (HasFatalFailure()) return;
    }
    formatter.Format(CellValue::Text(u"t1\t"), code, shown);
    ExpectWellFormed(shown.runs, code);
    if (HasFatalFailure()) return;
  }
}

// ------------------------------------------------------------ Sizes

TEST(DisplayText, HugeValuesAndLongCodesAreWrittenWhole) {
  // 1E+300 under "0.00" is 304 characters; the largest double has 309 digits.
  const DisplayText big = FormatDisplayText(CellValue::Number(1e300), u"0.00");
  EXPECT_EQ(big.text.size(), 304u);
  EXPECT_EQ(big.text.substr(0, 4), u"1000");
  EXPECT_EQ(big.text.substr(300), u"0.00");
  const DisplayText max = FormatDisplayText(CellValue::Number(std::numeric_limits<double>::max()), u"#,##0");
  EXPECT_EQ(max.text.size(), 309u + 102u);
  EXPECT_EQ(max.text.substr(0, 16), u"179,769,313,486,");

  // A code far past 255 characters: a thousand zeros, a long literal.
  const std::u16string zeros(1000, u'0');
  const DisplayText padded = FormatDisplayText(CellValue::Number(5), zeros);
  EXPECT_EQ(padded.text, std::u16string(999, u'0') + u"5");
  const std::u16string literal = u"0 \"" + std::u16string(5000, u'x') + u"\"";
  EXPECT_EQ(FormatDisplayText(CellValue::Number(1), literal).text.size(), 5002u);
  // Unclosed quotes and brackets end with the code.
  EXPECT_EQ(FormatDisplayText(CellValue::Number(2), u"0\"abc").text, u"2abc");
  EXPECT_EQ(FormatDisplayText(CellValue::Number(2), u"0[Red").text, u"2[Red");
  EXPECT_EQ(FormatDisplayText(CellValue::Number(2), u"0\\").text, u"2");
}

TEST(DisplayText, NumeralModifiersAnywhereInTheCode) {
  // The modifier is taken out wherever it stands, and a second "General"
  // section is General again, not era and date letters.
  EXPECT_EQ(FormatDisplayText(CellValue::Number(12), u"[Red][DBNum1]General").text, u"十二");
  EXPECT_EQ(FormatDisplayText(CellValue::Number(12), u"[$-411][DBNum1]General").text, u"十二");
  EXPECT_EQ(FormatDisplayText(CellValue::Number(12), u"[DBNum1]").text, u"一二");
  EXPECT_EQ(FormatDisplayText(CellValue::Number(-12), u"[DBNum1]General;General").text, u"十二");
  EXPECT_EQ(FormatDisplayText(CellValue::Number(0), u"General;General;General").text, u"0");
  // "[$-FFFF]" turns the numerals off.
  EXPECT_EQ(FormatDisplayText(CellValue::Number(12), u"[DBNum1][$-FFFF]General").text, u"12");
  // Full-width digits in mode 3, for numbers and for dates.
  EXPECT_EQ(FormatDisplayText(CellValue::Number(1234), u"[DBNum3]0").text, u"１２３４");
  EXPECT_EQ(FormatDisplayText(CellValue::Number(45000), u"[DBNum3]m/d").text, u"３/１５");
  EXPECT_EQ(FormatDisplayText(CellValue::Number(45000), u"[DBNum1]m\"月\"d\"日\"").text, u"三月十五日");
  // A numeral mode keeps the run stream well formed around blanks and fills.
  const DisplayText blank = FormatDisplayText(CellValue::Number(5), u"[DBNum1]0_0*9");
  EXPECT_EQ(Show(blank.runs), Show(std::u16string{1, u'五', 3, u'0', 4, u'9'}));
  EXPECT_EQ(blank.text, u"五 ");
  EXPECT_EQ(blank.fill, u'9');
}

// ------------------------------------------------------------ Digits kept

TEST(DisplayText, DoubleModeKeepsFifteenDigits) {
  DisplayTextFormatter twelve(0), fifteen(1);
  DisplayText shown;
  twelve.Format(CellValue::Number(2.0 / 3.0), u"General", shown);
  EXPECT_EQ(shown.text, u"0.666666666667");  // rounded, not cut
  fifteen.Format(CellValue::Number(2.0 / 3.0), u"General", shown);
  EXPECT_EQ(shown.text, u"0.666666666666667");
  twelve.Format(CellValue::Number(2.0 / 3.0), u"0.00000000000000", shown);
  EXPECT_EQ(shown.text, u"0.66666666666700");
  fifteen.Format(CellValue::Number(2.0 / 3.0), u"0.00000000000000", shown);
  EXPECT_EQ(shown.text, u"0.66666666666667");
  fifteen.Format(CellValue::Number(123456789012345678.0), u"0", shown);
  EXPECT_EQ(shown.text, u"123456789012346000");
  fifteen.SetDoubleMode(0);
  fifteen.Format(CellValue::Number(123456789012345678.0), u"0", shown);
  EXPECT_EQ(shown.text, u"123456789012000000");
}

TEST(DisplayText, GeneralTextOfNumbers) {
  EXPECT_EQ(GeneralText(0), u"0");
  EXPECT_EQ(GeneralText(-0.0), u"0");
  EXPECT_EQ(GeneralText(1e20), u"1.00000E+20");
  EXPECT_EQ(GeneralText(-1e100), u"-1.00000E+100");
  EXPECT_EQ(GeneralText(1.234e-300), u"1.234E-300");
  EXPECT_EQ(GeneralText(0.000001), u"0.000001");
  EXPECT_EQ(GeneralText(999999999999.9), u"1.00000E+12");
  EXPECT_EQ(GeneralText(2.0 / 3.0, 1), u"0.666666666666667");
}

// ------------------------------------------------------------ The store of read codes

TEST(DisplayText, EachCodeIsReadOnce) {
  DisplayTextFormatter formatter;
  const NumberFormat& first = formatter.Parsed(u"#,##0.00");
  formatter.Parsed(u"0%");
  EXPECT_EQ(&formatter.Parsed(std::u16string(u"#,##0.00")), &first);
  DisplayText byCode, byParsed;
  formatter.Format(CellValue::Number(-1234.5), u"#,##0.00", byCode);
  formatter.Format(CellValue::Number(-1234.5), first, byParsed);
  EXPECT_EQ(byCode.runs, byParsed.runs);
  EXPECT_EQ(byParsed.text, u"-1,234.50");

  // Past the store's limit it starts afresh and still formats right.
  for (size_t i = 0; i < DisplayTextFormatter::kMaxCodes + 10; ++i) {
    const std::u16string code = u"0\"" + cf::U16(std::to_string(i)) + u"\"";
    formatter.Format(CellValue::Number(7), code, byCode);
    ASSERT_EQ(byCode.text, u"7" + cf::U16(std::to_string(i)));
  }
  formatter.Format(CellValue::Number(-1234.5), u"#,##0.00", byCode);
  EXPECT_EQ(byCode.text, u"-1,234.50");
}

TEST(DisplayText, FormattersOnSeveralThreadsAgree) {
  const std::vector<test::FormatCase>& cases = test::FormatCases();
  std::vector<std::u16string> expected;
  {
    DisplayTextFormatter formatter;
    DisplayText shown;
    for (const test::FormatCase& c : cases) {
      formatter.Format(ValueOf(c), c.code, shown);
      expected.push_back(shown.runs);
    }
  }
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      DisplayTextFormatter formatter;
      DisplayText shown;
      for (int round = 0; round < 20; ++round)
        for (size_t i = 0; i < cases.size(); ++i) {
          formatter.Format(ValueOf(cases[i]), cases[i].code, shown);
          if (shown.runs != expected[i]) ++mismatches[t];
        }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace cf::format
