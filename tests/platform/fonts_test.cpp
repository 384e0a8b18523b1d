// Face names to installed fonts: the Japanese faces to the IPA family, the
// Latin faces to their metric-compatible Liberation faces, unknown faces to
// the Japanese Gothic fallback; widths measured from the files.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/fonts.h"

namespace cf::gdi {
namespace {

struct FaceCase {
  const char* face;
  const char* family;
};

TEST(Fonts, TemplateFacesMapToInstalledFamilies) {
  const FaceCase cases[] = {
      {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ ゴシック", "IPAGothic"},  {"ＭＳ Ｐ明朝", "IPAPMincho"},
      {"ＭＳ 明朝", "IPAMincho"},        {"MS PGothic", "IPAPGothic"},   {"Arial", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}, {"calibri", "Liberation Sans"},
  };
  for (const FaceCase& c : cases) {
    FontFile file;
    ASSERT_TRUE(FindFontFile(c.face, file)) << c.face;
    EXPECT_EQ(file.family, c.family) << c.face;
    EXPECT_FALSE(file.fallback) << c.face;
    EXPECT_FALSE(file.path.empty());
  }
}

TEST(Fonts, AnInstalledFamilyIsFoundByItsOwnName) {
  FontFile file;
  ASSERT_TRUE(FindFontFile("Liberation Serif", file));
  EXPECT_EQ(file.family, "Liberation Serif");
  EXPECT_FALSE(file.fallback);
}

TEST(Fonts, AnUnknownFaceFallsBackToTheJapaneseGothic) {
  FontFile file;
  ASSERT_TRUE(FindFontFile("No Such Face 12345", file));
  EXPECT_TRUE(file.fallback);
  EXPECT_EQ(file.family, "IPAGothic");
  FontFile empty;
  ASSERT_TRUE(FindFontFile("", empty));
  EXPECT_TRUE(empty.fallback);
}

TEST(Fonts, WidthsComeFromTheFile) {
  FontFile sans, mono, gothic;
  ASSERT_TRUE(FindFontFile("Arial", sans));
  ASSERT_TRUE(FindFontFile("Courier New", mono));
  ASSERT_TRUE(FindFontFile("ＭＳ ゴシック", gothic));
  // Liberation Mono: every advance is 1229/2048 em, a little over 60
  // pixels at 100, so each rounds up to 61 whole pixels.
  const TextWidth ten = MeasureText(mono, u"0123456789", 100.0);
  EXPECT_NEAR(ten.linear, 600.1, 0.1);
  EXPECT_EQ(ten.wholePixels, 610);
  // Liberation Sans digits are 0.556 em, as Arial's.
  const TextWidth digit = MeasureText(sans, u"9", 1000.0);
  EXPECT_NEAR(digit.linear, 556.0, 1.0);
  EXPECT_NEAR(digit.hinted, 556, 1);
  // The fixed-pitch Japanese face: a kanji is one em, a Latin letter half.
  EXPECT_NEAR(MeasureText(gothic, u"漢", 64.0).linear, 64.0, 0.5);
  EXPECT_NEAR(MeasureText(gothic, u"a", 64.0).linear, 32.0, 0.5);
  // A surrogate pair is one character.
  const TextWidth pair = MeasureText(gothic, u"\U00020B9F", 64.0);
  EXPECT_GT(pair.linear, 0.0);
  EXPECT_LE(pair.linear, 64.5);
}

TEST(Fonts, NothingIsMeasuredWithoutAFileOrASize) {
  FontFile missing;
  missing.path = "/nonexistent/font.ttf";
  EXPECT_EQ(MeasureText(missing, u"9", 12.0).hinted, 0);
  FontFile sans;
  ASSERT_TRUE(FindFontFile("Arial", sans));
  EXPECT_EQ(MeasureText(sans, u"9", 0.0).hinted, 0);
  EXPECT_EQ(MeasureText(sans, u"9", -3.0).linear, 0.0);
  EXPECT_EQ(MeasureText(sans, u"", 12.0).wholePixels, 0);
}

}  // namespace
}  // namespace cf::gdi
