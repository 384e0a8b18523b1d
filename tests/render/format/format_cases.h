// The table of display texts: a format code, a cell value and the text a
// spreadsheet program shows for it (with the palette index of its colour
// where the code gives one). The display-text tests check every row; the
// xlsx-text tests put every row into a workbook, read it back through the
// tool and have LibreOffice show the rows it is a fair judge of.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace cf::test {

// Pairs a format code and a cell value with the text expected for them, and gathers these pairs
// into one table. Number and Text each build a row for one kind of cell, and FormatCases puts the
// rows into a list that is made once and then only read. isText decides which of the two value
// fields counts. A row holds views and owns no characters, so the strings given to it must outlive
// it; the literals in the table live as long as the program.
struct FormatCase {
  // Semicolons part the code into sections, which without conditions serve positive numbers,
  // negative numbers, zero and texts: under "0;-0;\"zero\";@" a 0 shows as "zero" and the text abc
  // as itself. Rows that need two question marks before a slash write the second one escaped,
  // because the bare three characters are a trigraph for a backslash where trigraphs are still
  // honoured.
  std::u16string_view code;
  // An explicit flag, because the 0.0 that a text row leaves in number is also a value that
  // numeric rows test.
  bool isText = false;
  // Dates are day serials with the time of day as the fraction: 45000.25 is 6:00 on 15 March 2023.
  // Serial 59 is 28 February 1900 and 61 is 1 March, so the count holds a day 60 that the calendar
  // lacks. Era rows sit on the change of era: 43585 still gives 平成31 and 43586 already gives R1.
  double number = 0.0;
  std::u16string_view text;   // the cell's text when isText
  // Empty is an expectation too: "#" shows nothing for 0. Blanks count place by place: 0.99 under
  // "# ?/?" carries to 1 and is followed by four spaces, one for the space in the code and three
  // for the unused numerator, bar and denominator.
  std::u16string_view shown;  // the display text (blanks as spaces, no fill)
  // -1 means that the row expects no colour. The row "0;[Red]" at -5 keeps -1 although the chosen
  // section names a colour; its display text is empty.
  int32_t color = -1;
  // LibreOffice's "as shown" text is the same. It is no judge of the rows
  // where spreadsheet programs differ from it: serials up to 60, the
  // numeral modes 2 and 3, the width-limited General form, and the
  // half-second rounding of times.
  bool libreOffice = true;
};

// The value keeps its sign, and shown tells whether the chosen section writes it. In
// "[Red]0;[Blue]0" the second section gets -5 as a magnitude and shows 5, while "[<100][Red]0;0"
// takes -5 through a condition and shows -5.
inline FormatCase Number(std::u16string_view code, double value, std::u16string_view shown, int32_t color = -1,
                         bool libreOffice = true) {
  // The values go in by position, so a field inserted into FormatCase must be inserted here and in
  // Text as well. The two neighbouring views, text and shown, have the same type and would still
  // compile if swapped.
  return {code, false, value, {}, shown, color, libreOffice};
}

// A text is shown through the section for texts: "@\"様\"" turns 山田 into 山田様, and ";;;" hides it
// because its fourth section is empty. With no such section, as in "0.00", the text is shown as
// stored.
inline FormatCase Text(std::u16string_view code, std::u16string_view text, std::u16string_view shown,
                       int32_t color = -1, bool libreOffice = true) {
  return {code, true, 0.0, text, shown, color, libreOffice};
}

// The colour comes from the section that is chosen, not from the first one named: "[Red]0;[Blue]0"
// expects 10 for 5 and 12 for -5.
constexpr int32_t kRed = 10, kBlue = 12;
// Has to follow a colour argument, -1 if there is none. Put in the colour's place it would convert
// to 0 without an error and leave libreOffice true.
constexpr bool kNotLibreOffice = false;

// The list is built on the first call, and the language makes that step thread-safe. As the
// function is inline, the whole program shares one list even when several test files include this
// header. The const reference avoids a copy and keeps one test from changing the rows of another.
inline const std::vector<FormatCase>& FormatCases() {
  // Rounding follows the decimal value, not the stored bits: 1.005 is held slightly below itself,
  // yet "0.00" shows 1.01. A comma after the last digit place divides by 1000, so "#,##0," takes
  // 1234567 to 1234.567 and shows 1,235. The section is chosen before rounding: -0.2 under
  // "0;-0;\"z\"" shows -0, not z. "##0.0E+0" keeps the exponent a multiple of 3, hence 12.3E+3 for
  // 12345. Brackets stop a time unit from wrapping: 3660 seconds are 61:00 in "[mm]:ss" but 01:00
  // in "mm:ss".
  static const std::vector<FormatCase> cases = {
      // Rounding at the shown places, grouping and scaling.
      Number(u"0.00", 1.005, u"1.01"),
      Number(u"0.00", -1.005, u"-1.01"),
      Number(u"0.00", 0, u"0.00"),
      Number(u"0.00", 2.675, u"2.68"),
      Number(u"0.000", 1.0005, u"1.001"),
      Number(u"0.0", 0.05, u"0.1"),
      Number(u"#,##0", 1234567.8, u"1,234,568"),
      Number(u"#,##0", -1234567.8, u"-1,234,568"),
      Number(u"#,##0,", 1234567, u"1,235"),
      Number(u"0,", 1234567, u"1235"),
      Number(u"#,##0,,", 1234567890, u"1,235"),
      Number(u"0.0,", 1234567, u"1234.6"),
      Number(u"#,##0.0", 1234.56, u"1,234.6"),
      Number(u"#,#", 1234567, u"1,234,567"),
      Number(u"0,000", 5, u"0,005"),
      Number(u"#,##0.00 \"円\"", 1234.5, u"1,234.50 円"),
      Number(u"0%", 0.125, u"13%"),
      Number(u"0%", -0.001, u"0%"),
      Number(u"0\\%", 5, u"5%"),
      Number(u"\\$0", 5, u"$5"),
      // Placeholders.
      Number(u"#.##", 0.75, u".75"),
      Number(u"000", -5, u"-005"),
      Number(u"0.0?", 1.5, u"1.5 "),
      Number(u"??.??", 1.5, u" 1.5 "),
      Number(u"?", 0, u" "),
      Number(u"#", 0, u""),
      Number(u"#", 0.4, u""),
      Number(u"#", 0.6, u"1"),
      Number(u"#,###", 0, u""),
      Number(u"0.0#", 0.004, u"0.0"),
      Number(u"0", -0.3, u"0"),
      Number(u".00", 12.5, u"12.50"),
      Number(u"000-0000", 1234567, u"123-4567"),
      Number(u"[<=9999999]###-####;(###) ###-####", 5551234, u"555-1234"),
      Number(u"(0)", -5, u"-(5)"),
      // Where the minus stands: at the start of the section's output.
      Number(u"\"$\"#,##0", -1234, u"-$1,234"),
      Number(u"[$¥-411]#,##0", -1000, u"-¥1,000"),
      // The sign only where the Part's own rule keeps it: a point was written.
      Number(u"0.0", -0.03, u"-0.0", -1, kNotLibreOffice),
      Number(u"#,##0.00", -0.001, u"-0.00", -1, kNotLibreOffice),
      Number(u"#.##", 0, u".", -1, kNotLibreOffice),
      Number(u"0.#", 1, u"1.", -1, kNotLibreOffice),
      // Scientific forms.
      Number(u"0.00E+00", 12345, u"1.23E+04"),
      Number(u"##0.0E+0", 12345, u"12.3E+3"),
      Number(u"0.00E+00", 9.996, u"1.00E+01"),
      Number(u"0.00E+00", 1e100, u"1.00E+100"),
      Number(u"0.00E+00", 1e-100, u"1.00E-100"),
      Number(u"0.00E+00", 0, u"0.00E+00"),
      Number(u"0.0E+0", -0.000123, u"-1.2E-4"),
      Number(u"0.0E+00", -12345, u"-1.2E+04"),
      Number(u"00.00E+00", 12345, u"01.23E+04"),
      Number(u"#E+0", 12345, u"1E+4"),
      Number(u"0E+0", 1e-310, u"1E-310"),
      Number(u"0.00E-00", 12345, u"1.23E04"),
      Number(u"0.00E-00", 0.00012345, u"1.23E-04"),
      Number(u"0.00e+00", 12345, u"1.23e+04"),
      Number(u".00E+00", 12345, u"1.23E+04", -1, kNotLibreOffice),
      // Sections, conditions and colours.
      Number(u"[Red]0;[Blue]0", -5, u"5", kBlue),
      Number(u"[Red]0;[Blue]0", 5, u"5", kRed),
      Number(u"[>=100]\"High\";[<0]\"Neg\";0", 150, u"High"),
      Number(u"[>=100]\"High\";[<0]\"Neg\";0", -3, u"Neg"),
      Number(u"[>=100]\"High\";[<0]\"Neg\";0", 50, u"50"),
      Number(u"[<100]0.0;[>200]0;\"mid\"", 150, u"mid"),
      Number(u"[<100]0.0;[>200]0", 150, u"150"),
      Number(u"[<100][Red]0;0", -5, u"-5", kRed),
      Number(u"[=5]\"five\";0", 5, u"five"),
      Number(u"0;-0;\"zero\";@", 0, u"zero"),
      Text(u"0;-0;\"zero\";@", u"abc", u"abc"),
      Number(u"0;-0;\"z\"", -0.2, u"-0"),
      Number(u"0.00;-0.00;\"-\"", 0.001, u"0.00"),
      Number(u"#,##0;[Red]-#,##0", -1234, u"-1,234", kRed),
      Number(u"#,##0_);(#,##0)", -1234, u"(1,234)"),
      Number(u"#,##0_);(#,##0)", 1234, u"1,234 "),
      Number(u"0;-0;", 0, u""),
      Number(u"0;", -5, u""),
      Number(u"0;[Red]", -5, u""),
      Number(u";;;", 5, u""),
      Text(u";;;", u"abc", u""),
      Text(u"0;-0;0;", u"abc", u""),
      Number(u"0.00;@", -5, u"-5.00"),
      Number(u"0.00;@", 0, u"0.00"),
      Number(u"0;-0;@", 0, u"0"),
      Number(u"[<0]\"neg\";0;@", 5, u"5"),
      // Texts.
      Text(u"@\"様\"", u"山田", u"山田様"),
      Text(u"0.00;@", u"x", u"x"),
      Text(u"0.00", u"as stored", u"as stored"),
      Number(u"@", 12.5, u"12.5"),
      Number(u"@", -5, u"-5"),
      Number(u"[Red]@", 5, u"5", kRed),
      // Fractions.
      Number(u"# ?/?", 1.75, u"1 3/4"),
      Number(u"# ?/?", 0.7, u" 5/7"),
      Number(u"# ?/?", 0.99, u"1    "),
      Number(u"# ?/?", 0.1, u" 1/9"),
      Number(u"# ?/?", 0.05, u"0    "),
      Number(u"# ?/?", 0, u"0    "),
      Number(u"# ?/?", 2.0, u"2    "),
      Number(u"# ?/?", 5.999, u"6    "),
      Number(u"# ?/?", -1.75, u"-1 3/4"),
      Number(u"# ?/?", -0.7, u"- 5/7"),
      Number(u"0 ?/?", 1.75, u"1 3/4"),
      Number(u"0 ?/?", 0.01, u"0    "),
      Number(u"0 0/0", -2.5, u"-2 1/2"),
      Number(u"?/?", 1.75, u"7/4"),
      Number(u"0/0", 0.5, u"1/2"),
      Number(u"#?/?", 0.5, u"1/2"),
      Number(u"# ?/8", 0.3, u" 2/8"),
      Number(u"# ?/8", 0.99, u"1    ", -1, kNotLibreOffice),
      Number(u"# ?\?/??", 5.25, u"5  1/4 "),
      Number(u"# ?\?/??", 0.01, u"  1/99"),
      Number(u"# ?\?/??", 3.14159265, u"3 14/99"),
      Number(u"# ??\?/???", 3.14159265, u"3  16/113"),
      // General.
      Number(u"General", 0.1 + 0.2, u"0.3"),
      Number(u"General", 123456789012, u"1.23457E+11", -1, kNotLibreOffice),
      Number(u"General", 12345678901, u"12345678901"),
      Number(u"General", 99999999999.9, u"99999999999.9"),
      Number(u"General", 0.0000001, u"1.000E-07", -1, kNotLibreOffice),
      Number(u"General", -1.234e-7, u"-1.234E-07", -1, kNotLibreOffice),
      Number(u"General", 100, u"100"),
      Number(u"General", -12.25, u"-12.25"),
      Number(u"\"Total: \"General", 5, u"Total: 5"),
      Number(u"General\" units\"", -5, u"-5 units"),
      Number(u"[Red]General", -5, u"-5", kRed),
      Number(u"0;General", -5, u"5"),
      Number(u"General;General", -5, u"5"),
      // Dates and times.
      Number(u"[$-411]yyyy/m/d (aaa)", 45000.25, u"2023/3/15 (水)"),
      Number(u"yyyy/m/d (aaa)", 45000.25, u"2023/3/15 (水)", -1, kNotLibreOffice),
      Number(u"mmmm d, yyyy", 45000, u"March 15, 2023"),
      Number(u"mmm-yy", 45000, u"Mar-23"),
      Number(u"dddd", 45000, u"Wednesday"),
      Number(u"mmmmm", 45000, u"M"),
      Number(u"mmmmmm", 45000, u"March", -1, kNotLibreOffice),
      Number(u"d dd ddd", 45000, u"15 15 Wed"),
      Number(u"m", 45000, u"3"),
      Number(u"yy", 45000, u"23"),
      Number(u"yyy", 45000, u"2023", -1, kNotLibreOffice),
      Number(u"yyyymmdd", 45000, u"20230315"),
      Number(u"[$-411]aaaa", 45000, u"水曜日"),
      Number(u"d-mmm-yy h:mm", 45000.5, u"15-Mar-23 12:00"),
      Number(u"m/d/yy h:mm", 45000.6, u"3/15/23 14:24"),
      Number(u"h:mm AM/PM", 0.75, u"6:00 PM"),
      Number(u"hh AM/PM", 0, u"12 AM"),
      Number(u"h AM/PM", 0.5, u"12 PM"),
      Number(u"A/P", 0.75, u"P", -1, kNotLibreOffice),
      Number(u"am/pm h", 0.25, u"am 6", -1, kNotLibreOffice),
      Number(u"h:mm:ss AM/PM", 0.999, u"11:58:34 PM", -1, kNotLibreOffice),
      Number(u"h hh m mm s ss", 45000.0423, u"1 01 0 00 55 55", -1, kNotLibreOffice),
      Number(u"hh\"時\"mm\"分\"", 0.5, u"12時00分"),
      Number(u"h:mm", 0.43745370370370373, u"10:29"),
      Number(u"[h]:mm", 1.5, u"36:00"),
      Number(u"[h]:mm:ss", 1.99999999, u"48:00:00"),
      Number(u"[mm]:ss", 3660.0 / 86400, u"61:00"),
      Number(u"mm:ss", 3660.0 / 86400, u"01:00"),
      Number(u"[s]", 1.5, u"129600"),
      Number(u"[ss]", 0.0001, u"09"),
      Number(u"[h]:mm", -0.5, u"-12:00"),
      Number(u"[hhh]:mm", 0.5, u"012:00", -1, kNotLibreOffice),
      Number(u"hh:mm:ss.00", 0.500005787, u"12:00:00.50"),
      Number(u"hh:mm:ss.00", 0.5, u"12:00:00.00"),
      Number(u"mm:ss.000", 0.0000123, u"00:01.063"),
      Number(u"ss.0", 0.999999, u"59.9"),
      Number(u"yyyy/mm/dd", 61, u"1900/03/01"),
      Number(u"yyyy-mm-dd hh:mm:ss", 59.5, u"1900-02-28 12:00:00", -1, kNotLibreOffice),
      Number(u"d", 0, u"31", -1, kNotLibreOffice),
      Number(u"dddd", 1, u"Sunday"),
      // Eras.
      Number(u"[$-411]ggge\"年\"m\"月\"d\"日\"", 45000, u"令和5年3月15日"),
      Number(u"ggge\"年\"", 45000, u"令和5年", -1, kNotLibreOffice),
      Number(u"[$-411]ge.m.d", 43586, u"R1.5.1"),
      Number(u"[$-411]ggge", 43585, u"平成31"),
      Number(u"[$-411]gge", 43585, u"平31"),
      Number(u"[$-411]gggee\"年\"", 32880, u"平成02年"),
      Number(u"[$-411]ge", 2, u"M33"),
      // Numeral modes.
      Number(u"[DBNum1][$-411]General", 12345, u"一万二千三百四十五"),
      Number(u"[DBNum1][$-411]General", 10000, u"一万"),
      Number(u"[DBNum1][$-411]yyyy\"年\"m\"月\"", 45000, u"二〇二三年三月"),
      Number(u"[DBNum1]0", 2024, u"二〇二四", -1, kNotLibreOffice),
      Number(u"[DBNum2][$-411]General", 12, u"壱拾弐", -1, kNotLibreOffice),
      Number(u"[DBNum3][$-411]General", 12, u"十２", -1, kNotLibreOffice),
      Number(u"[Red][DBNum1]General", 12, u"十二", kRed, kNotLibreOffice),
      Number(u"[$-ja-JP][DBNum1]General", 105, u"百五", -1, kNotLibreOffice),
  };
  return cases;
}

}  // namespace cf::test
