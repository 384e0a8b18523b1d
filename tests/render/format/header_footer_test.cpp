// Header and footer codes expanded into run streams: sections, page
// numbers with offsets, counts, the injected clock, names, font changes,
// escapes, and the mended cases (saturated offsets, an unclosed font name,
// "&&L", long sections).
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "platform/win/text.h"
#include "render/format/header_footer.h"
#include "tests/render/format/run_text.h"

namespace cf::format {
namespace {

std::string Show(std::u16string_view runs) { return test::ShowRuns(runs); }

std::u16string Size(double points) {
  const uint64_t bits = std::bit_cast<uint64_t>(points);
  std::u16string units{kRunFontSize};
  for (int k = 0; k < 4; ++k) units += static_cast<char16_t>(bits >> (16 * k));
  return units;
}

std::u16string Style(int flags, int underline) {
  return {kRunStyle, static_cast<char16_t>(flags), kRunUnderline, static_cast<char16_t>(underline)};
}

std::u16string Font(std::u16string_view name) {
  std::u16string units{kRunFontName};
  units += name;
  units += u'\0';
  return units;
}

ClockTime FixedClock() { return {2024, 1, 5, 9, 5}; }

struct Case {
  std::u16string_view text;
  int section;
  int page, count;
  std::u16string expected;
};

TEST(HeaderFooter, Expansions) {
  const Case cases[] = {
      {u"&LPage &P of &N", 0, 3, 10, u"Page 3 of 10"},
      {u"&LPage &P of &N", 1, 3, 10, u""},
      {u"&LPage &P of &N", 2, 3, 10, u""},
      {u"&C&P+1", 1, 3, 10, u"4"},
      {u"&C&P-10", 1, 3, 10, u"-7"},
      {u"&C&P+", 1, 3, 10, u"3"},
      {u"&C&p / &n", 1, 3, 10, u"3 / 10"},
      {u"&C&\"Arial,太字\"&14Title", 1, 1, 1, Font(u"Arial") + Size(14.0) + Style(1, 0) + u"Title"},
      {u"&C&\"Arial,Bold Italic\"X", 1, 1, 1, Font(u"Arial") + Style(3, 0) + u"X"},
      {u"&C&B&\"ＭＳ 明朝\"X", 1, 1, 1, Font(u"ＭＳ 明朝") + Style(1, 0) + u"X"},  // no comma: the style stays
      {u"&C&B&BX", 1, 1, 1, Style(0, 0) + u"X"},
      {u"&C&UA&EB", 1, 1, 1, Style(0, 1) + u"A" + Style(0, 2) + u"B"},
      {u"&C&XA&YB", 1, 1, 1, Style(8, 0) + u"A" + Style(16, 0) + u"B"},
      {u"&C&S&IA", 1, 1, 1, Style(6, 0) + u"A"},
      {u"&C&123", 1, 1, 1, Size(12.0) + u"3"},
      {u"&C50&%", 1, 1, 1, u"50%"},
      {u"&C&Z&G&b", 1, 1, 1, u"ZGb"},
      {u"&Cabc&B", 1, 1, 1, u"abc"},  // a change at the end writes nothing
      {u"&Cend&", 1, 1, 1, u"end"},
      {u"&Lleft&Lmore", 0, 1, 1, u"left"},
      {u"&Lleft&Cmid&Rright", 1, 1, 1, u"mid"},
      {u"&Lleft&Cmid&Rright", 2, 1, 1, u"right"},
      {u"&C&D &T", 1, 1, 1, u"2024/ 1/ 5 09:05"},
      {u"&C&A / &F", 1, 1, 1, u"Sales / (FileName)"},
      {u"&CA && B", 1, 1, 1, u"A & B"},
      {u"&CA&&Lb", 1, 1, 1, u"A&Lb"},  // "&&L" is no section code
      {u"&CA&&Lb", 0, 1, 1, u""},
      {u"no section code", 1, 1, 1, u""},
      {u"&Ca\tb", 1, 1, 1, u"a b"},
      {u"&Ctwo\nlines", 1, 1, 1, u"two\nlines"},
      // Offsets saturate at the 32-bit range.
      {u"&C&P+99999999999999999999", 1, 1, 1, u"2147483647"},
      {u"&C&P-99999999999999999999", 1, 1, 1, u"-2147483648"},
      {u"&C&P+2147483647", 1, 2147483647, 1, u"2147483647"},
      // A font name without its closing quote ends with its section.
      {u"&C&\"Arial x&RRight", 1, 1, 1, Font(u"Arial x")},
      {u"&C&\"Arial x&RRight", 2, 1, 1, u"Right"},
      {u"&L&\"a&Cb\"x", 0, 1, 1, Font(u"a")},
      {u"&L&\"Arial\"x&C\"mid\"", 1, 1, 1, u"\"mid\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.text) + " section " + std::to_string(c.section));
    EXPECT_EQ(Show(ExpandHeaderFooter(c.text, c.section, c.page, c.count, u"Sales", FixedClock)), Show(c.expected));
  }
}

TEST(HeaderFooter, TheClockIsReadOncePerExpansionAndOnlyWhenAsked) {
  int reads = 0;
  const HeaderFooterClock clock = [&] {
    ++reads;
    return FixedClock();
  };
  EXPECT_EQ(ExpandHeaderFooter(u"&C&D &D &T", 1, 1, 1, u"", clock), u"2024/ 1/ 5 2024/ 1/ 5 09:05");
  EXPECT_EQ(reads, 1);
  ExpandHeaderFooter(u"&C&P", 1, 1, 1, u"", clock);
  EXPECT_EQ(reads, 1);
  // Without a clock, the system's: a date of the right shape.
  const std::u16string today = ExpandHeaderFooter(u"&C&D", 1, 1, 1, u"");
  ASSERT_EQ(today.size(), 10u);
  EXPECT_EQ(today[4], u'/');
  EXPECT_EQ(today[7], u'/');
}

TEST(HeaderFooter, LongSectionsAreExpandedWhole) {
  // 255 characters, the longest a spreadsheet program keeps, of fields
  // that expand to more than they take.
  std::u16string text = u"&C";
  while (text.size() + 2 <= 254) text += u"&N";
  text += u"x";
  ASSERT_EQ(text.size(), 255u);
  const std::u16string out = ExpandHeaderFooter(text, 1, 1, 1234567, u"");
  std::u16string expected;
  for (size_t i = 0; i < 126; ++i) expected += u"1234567";
  expected += u"x";
  EXPECT_EQ(out, expected);
  // And sheet names of any length.
  const std::u16string longName(5000, u'名');
  EXPECT_EQ(ExpandHeaderFooter(u"&R&A&A", 2, 1, 1, longName), longName + longName);
  EXPECT_EQ(RunFontSize(Size(10.5).data() + 1), 10.5);
}

}  // namespace
}  // namespace cf::format
