// printf-style formatting over typed arguments, and range-checked hex.
#include "platform/win/format.h"

#include <gtest/gtest.h>

#include "platform/win/text.h"

namespace cf {
namespace {

// Runs FormatString, its narrow form FormatStringA and HexToInt on literal input and compares the
// full result. The formatters follow printf but take typed arguments, so a mismatch can be noticed
// and answered with empty text. HexToInt reports failure and leaves its output untouched.
TEST(FormatString, Conversions) {
  EXPECT_EQ(FormatString(u"%s_rels/%s.rels", u"xl/", std::u16string(u"workbook.xml")), u"xl/_rels/workbook.xml.rels");
  EXPECT_EQ(FormatString(u"%s%s%d%s", u"../drawings/", u"drawing", 5, u".xml"), u"../drawings/drawing5.xml");
  EXPECT_EQ(FormatString(u"[%5d|%-5d|%05d|%+d|% d]", 42, 42, -42, 7, 7), u"[   42|42   |-0042|+7| 7]");
  EXPECT_EQ(FormatString(u"%x %X %#x %o %#o", 255u, 255, 255, 8, 8), u"ff FF 0xff 10 010");
  EXPECT_EQ(FormatString(u"%I64d %lld %I64u", int64_t(-9000000000), 9000000000LL, uint64_t(18446744073709551615ull)),
            u"-9000000000 9000000000 18446744073709551615");
  // The 16-bit -1 is widened with its sign before it is printed, hence eight digits and not four.
  EXPECT_EQ(FormatString(u"%u %x", -1, int16_t(-1)), u"4294967295 ffffffff");
  // The h prefix keeps the low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(FormatString(u"%hd %hu", 70000, 70000), u"4464 4464");
  // Zero with precision 0 prints nothing, and the text is cut to 2 characters before it is padded
  // to 5.
  EXPECT_EQ(FormatString(u"%.3d|%.0d|%5.2s|", 7, 0, u"abcdef"), u"007||   ab|");
  EXPECT_EQ(FormatString(u"%c%C%c", 'A', char16_t(0x6A19), 0x1F607), u"A\u6A19\U0001F607");
  EXPECT_EQ(FormatString(u"%S and %s", "narrow \xC3\xA9", u"wide"), u"narrow \u00E9 and wide");
  // Each star takes its number from the arguments, ahead of the value it applies to.
  EXPECT_EQ(FormatString(u"%*d|%-*d|%.*s", 4, 1, 3, 2, 2, u"xyz"), u"   1|2  |xy");
  // -2.25 is an exact tie at one decimal and goes to the even digit, -2.2.
  EXPECT_EQ(FormatString(u"%.2f %e %g %G %5.1f", 3.14159, 1234.5, 0.0001, 1e20, -2.25),
            u"3.14 1.234500e+03 0.0001 1E+20  -2.2");
  EXPECT_EQ(FormatString(u"100%% %s", u"done"), u"100% done");
  EXPECT_EQ(FormatString(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
  EXPECT_EQ(FormatString(u"%d", true), u"1");
}

TEST(FormatString, GrowsPastAnyFixedBuffer) {
  const std::u16string longText(10000, u'x');
  EXPECT_EQ(FormatString(u"<%s>", longText).size(), 10002u);
  EXPECT_EQ(FormatString(u"%5000d", 1).size(), 5000u);
}

// One bad conversion empties the whole result, even the plain text before it, so callers never get
// half a string.
TEST(FormatString, ArgumentsThatDoNotFitGiveEmptyText) {
  EXPECT_EQ(FormatString(u"%d %d", 1), u"");           // missing argument
  EXPECT_EQ(FormatString(u"%s", 5), u"");              // a number for a text
  EXPECT_EQ(FormatString(u"%d", u"text"), u"");        // a text for a number
  EXPECT_EQ(FormatString(u"%n", 1), u"");              // never supported
  EXPECT_EQ(FormatString(u"%p", 1), u"");
  EXPECT_EQ(FormatString(u"abc%"), u"");               // a lone "%" at the end
  EXPECT_EQ(FormatString(u"%*d", 1 << 30, 1), u"");    // no unbounded allocation
  EXPECT_EQ(FormatString(u"%99999999999d", 1), u"");
  // The format can only be a literal: FormatString(runtimeText) does not compile.
}

TEST(FormatStringA, NarrowForm) {
  EXPECT_EQ(FormatStringA("%s!%s", "Sheet1", "A1"), "Sheet1!A1");
  EXPECT_EQ(FormatStringA("%S|%.2s", u"\u00E9t\u00E9", u"\u00E9t\u00E9"), "\xC3\xA9t\xC3\xA9|\xC3\xA9");  // precision counts bytes, as printf does
  // The first character takes two bytes and only one is allowed, so it is left out.
  EXPECT_EQ(FormatStringA("%.1s", "\xC3\xA9x"), "");  // a character is never cut in half
  EXPECT_EQ(FormatStringA("%08.3f", -1.5), "-001.500");
}

TEST(HexToInt, RangeChecked) {
  uint32_t v = 0;
  EXPECT_TRUE(HexToInt(u"4F81BD", v));
  EXPECT_EQ(v, 0x4F81BDu);
  EXPECT_TRUE(HexToInt(u"ffffffff", v));
  EXPECT_EQ(v, 0xFFFFFFFFu);
  EXPECT_TRUE(HexToInt(u"0x1a", v));
  EXPECT_EQ(v, 0x1Au);
  // The range is judged by value and not by length: ten digits pass when the leading ones are
  // zero.
  EXPECT_TRUE(HexToInt(u"00000000FF", v));
  EXPECT_EQ(v, 0xFFu);
  // A known value, to show that a refused text does not overwrite the output.
  v = 7;
  for (const char16_t* bad : {u"100000000", u"", u"0x", u"G1", u"-1", u" 1", u"1 ", u"12345678901234567890"}) {
    EXPECT_FALSE(HexToInt(bad, v)) << U8(bad);
    EXPECT_EQ(v, 7u);
  }
  EXPECT_EQ(HexToInt(u"C0504D"), 0xC0504Du);
  // The short form has no way to report failure and gives 0 instead.
  EXPECT_EQ(HexToInt(u"zz"), 0u);
}

}  // namespace
}  // namespace cf
