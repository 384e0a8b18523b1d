// Text conversions: strict UTF-8, surrogates, code pages.
#include "platform/win/text.h"

#include <gtest/gtest.h>

namespace cf {
namespace {

// The four characters after one another need one, two, three and four UTF-8 bytes. U+1F607 also
// needs two UTF-16 units, so the surrogate pair must be joined on the way out and split on the way
// back.
TEST(Utf8, RoundTripsEveryPlane) {
  const std::u16string text = u"a\u00E9\u6A19\U0001F607z";
  std::u16string back;
  ASSERT_TRUE(Utf8ToUtf16(Utf16ToUtf8(text), back));
  EXPECT_EQ(back, text);
}

TEST(Utf8, RefusesIllFormedInput) {
  // In order: two overlong forms of a slash, an encoded surrogate, a value above U+10FFFF, a
  // sequence cut short, a stray continuation byte, and a byte UTF-8 does not use.
  const char* cases[] = {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\xA8", "\x80", "a\xFF"};
  for (const char* c : cases) {
    std::u16string out;
    EXPECT_FALSE(Utf8ToUtf16(c, out)) << c;
  }
}

TEST(Utf8, LoneSurrogateBecomesReplacement) {
  bool lossy = false;
  std::u16string text = u"a";
  text.push_back(char16_t(0xD800));
  EXPECT_EQ(Utf16ToUtf8(text, &lossy), "a\xEF\xBF\xBD");
  EXPECT_TRUE(lossy);
}

TEST(CodePage, ShiftJisRoundTripAndUnmappable) {
  std::string sjis;
  ASSERT_TRUE(WideToCodePage(kCodePageShiftJis, u"\u6A19\u6E96", sjis));  // 標準
  EXPECT_EQ(sjis, "\x95\x57\x8F\x80");
  std::u16string back;
  ASSERT_TRUE(CodePageToWide(kCodePageShiftJis, sjis, back));
  EXPECT_EQ(back, u"\u6A19\u6E96");
  std::string out;
  EXPECT_FALSE(WideToCodePage(kCodePageShiftJis, u"\u039B\U0001F607", out));  // 😇 has no mapping
}

}  // namespace
}  // namespace cf
