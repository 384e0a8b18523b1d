// Texts between the ANSI code page and UTF-16: round trips of Japanese and
// emoji, bad bytes and lone surrogates replaced, Shift-JIS where asked for,
// and the forms handed back as given or made once.
#include "host/text_convert.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/text.h"

namespace {

TEST(TextConvert, RoundTripsOfJapaneseEmojiAndBadBytes) {
  const std::u16string japanese = u"請求書 ＡＢＣ ｶﾅ 〒";
  const std::u16string emoji = u"売上 \U0001F600 \U0001F1EF\U0001F1F5";
  for (const std::u16string& text : {japanese, emoji}) {
    CTextConvert wide(text.c_str());
    const std::string ansi(wide.Ansi());
    EXPECT_EQ(ansi, cf::U8(text));
    EXPECT_FALSE(wide.Failed());
    CTextConvert back(ansi.c_str());
    EXPECT_EQ(std::u16string(back.GetWide()), text);
  }
  // Each byte that is not UTF-8 becomes U+FFFD (a cut character's bytes
  // too), and the characters around them stay whole.
  const std::string bad = "ab\xE3\x81" "c\xFF\xF0\x9F\x98";
  CTextConvert fromBad(bad.c_str());
  EXPECT_EQ(std::u16string(fromBad.GetWide()), u"ab\uFFFD\uFFFDc\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_FALSE(fromBad.Failed());
  // A lone surrogate too.
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  CTextConvert fromLone(lone);
  EXPECT_EQ(std::string(fromLone.GetAnsi()), "x\xEF\xBF\xBDy");

  // Shift-JIS where a caller asks for it: Japanese both ways; what it
  // cannot hold gives the empty text, and says so.
  CTextConvert sjis(japanese.c_str(), cf::kCodePageShiftJis);
  const std::string bytes(sjis.Ansi());
  EXPECT_FALSE(sjis.Failed());
  EXPECT_EQ(bytes.substr(0, 6), "\x90\xBF\x8B\x81\x8F\x91");  // 請求書
  CTextConvert sjisBack(bytes.c_str(), cf::kCodePageShiftJis);
  EXPECT_EQ(std::u16string(sjisBack.GetWide()), japanese);
  CTextConvert noEmoji(emoji.c_str(), cf::kCodePageShiftJis);
  EXPECT_STREQ(noEmoji.GetAnsi(), "");
  EXPECT_TRUE(noEmoji.Failed());
  CTextConvert badSjis("\x81", cf::kCodePageShiftJis);  // half a character
  EXPECT_EQ(std::u16string(badSjis.GetWide()), u"");
  EXPECT_TRUE(badSjis.Failed());
}

TEST(TextConvert, GivenFormsAreHandedBackAndMadeFormsMadeOnce) {
  CTextConvert none;
  EXPECT_EQ(none.GetWide(), nullptr);
  EXPECT_EQ(none.GetAnsi(), nullptr);
  CTextConvert nullWide(static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(nullWide.GetWide(), nullptr);
  EXPECT_EQ(nullWide.GetAnsi(), nullptr);

  const char16_t* text = u"ページ";
  CTextConvert wide(text);
  EXPECT_EQ(wide.GetWide(), text);
  const char* first = wide.GetAnsi();
  EXPECT_EQ(wide.GetAnsi(), first) << "made once";
  EXPECT_EQ(*wide.GetWideRef(), text);

  const char* ansi = "1-3";
  CTextConvert fromAnsi(ansi);
  EXPECT_EQ(fromAnsi.GetAnsi(), ansi);
  const char16_t* made = fromAnsi.GetWide();
  EXPECT_EQ(std::u16string(made), u"1-3");
  EXPECT_EQ(*fromAnsi.GetWideRef(), made);

  // Sized texts need no terminator; the terminated forms are made for them.
  const std::u16string_view part = std::u16string_view(u"abcdef").substr(0, 3);
  CTextConvert sized(part);
  EXPECT_EQ(sized.Wide(), u"abc");
  EXPECT_EQ(std::u16string(sized.GetWide()), u"abc");
  EXPECT_STREQ(sized.GetAnsi(), "abc");
  const std::string withNul("a\0b", 3);
  CTextConvert embedded{std::string_view(withNul)};
  EXPECT_EQ(embedded.Wide(), std::u16string_view(u"a\0b", 3));
}

}  // namespace
