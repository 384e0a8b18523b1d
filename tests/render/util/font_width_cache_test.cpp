// The font width factors: measured from the installed file of the built-in
// face, looked up by exact name with the built-in table as the fallback,
// and clamped at both ends of its sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/util/font_width_cache.h"
#include "render/util/page_range.h"

namespace {

using cf::render::kLargestFactor;
using cf::render::kSmallestFactor;

TEST(FontWidthCache, TheBuiltinTableIsMeasuredFromTheFontFile) {
  // The sizes run from 1.0 to 39.9 points in steps of a tenth, which makes 399 - 10 + 1 = 390
  // values; the factor of a size in tenths stands at index tenths - 10.
  const std::vector<int16_t> values = cf::render::MeasureWidthFactors("ＭＳ Ｐゴシック", 39.9);
  ASSERT_EQ(values.size(), 390u);
  for (const int16_t v : values) {
    EXPECT_GE(v, kSmallestFactor);
    EXPECT_LE(v, kLargestFactor);
  }
  // Lookups take the size in tenths of a point. The first and last entries and two between them
  // must equal the fresh measurement, which ties the built-in table to the installed font file.
  for (int tenths : {10, 110, 155, 399}) EXPECT_EQ(GetFontWidthFactor("ＭＳ Ｐゴシック", tenths), values[tenths - 10]);
  // The factors differ between sizes: they come from the glyphs, not a constant.
  EXPECT_GT(std::count_if(values.begin(), values.end(), [&](int16_t v) { return v != values[100]; }), 10);
  // Another face's file gives other factors.
  EXPECT_NE(cf::render::MeasureWidthFactors("Courier New", 39.9), values);
}

// The lowest entry is 10 tenths and the highest 399. Zero and negative sizes take the lowest
// entry, so no size leads to an index outside the table.
TEST(FontWidthCache, SizesOutsideTheTableAreClamped) {
  const int32_t smallest = GetFontWidthFactor("ＭＳ Ｐゴシック", 10);
  const int32_t largest = GetFontWidthFactor("ＭＳ Ｐゴシック", 399);
  EXPECT_EQ(GetFontWidthFactor("ＭＳ Ｐゴシック", 9), smallest);
  EXPECT_EQ(GetFontWidthFactor("ＭＳ Ｐゴシック", 0), smallest);
  EXPECT_EQ(GetFontWidthFactor("ＭＳ Ｐゴシック", -500), smallest);
  // 40 points and above read the 39.9-point value.
  EXPECT_EQ(GetFontWidthFactor("ＭＳ Ｐゴシック", 400), largest);
  EXPECT_EQ(GetFontWidthFactor("ＭＳ Ｐゴシック", 4090), largest);
}

// A lookup does not fail: an unknown name, a null name and a name differing in case all give the
// built-in factor for the size asked.
TEST(FontWidthCache, UnknownFacesAndOtherCaseUseTheBuiltinTable) {
  const int32_t builtin = GetFontWidthFactor("ＭＳ Ｐゴシック", 110);
  EXPECT_EQ(GetFontWidthFactor("Calibri", 110), builtin);
  EXPECT_EQ(GetFontWidthFactor("ms pgothic", 110), builtin);
  EXPECT_EQ(GetFontWidthFactor(nullptr, 110), builtin);
}

TEST(FontWidthCache, RegisteredTablesAreFoundByExactNameInRegistrationOrder) {
  // The tables are static because they are registered by pointer and the registration is not
  // undone when the test ends.
  static const int16_t first[] = {1000, 1001, 1002};
  static const int16_t second[] = {1200, 1201, 1202};
  // A largest size of 1.2 points goes with three values, for 10, 11 and 12 tenths. Size 12 reads
  // index 2, and size 200 is clamped to that same last entry, 1002.
  static const FontWidthTable a{"Cellforge Test Face", 1.2, first};
  static const FontWidthTable b{"Cellforge Test Face", 1.2, second};
  RegisterFontWidthTable(&a);
  RegisterFontWidthTable(&b);
  RegisterFontWidthTable(nullptr);  // ignored
  // Both tables bear the same name and the first one registered answers: 1000, not 1200. A later
  // registration therefore does not replace an earlier one.
  EXPECT_EQ(GetFontWidthFactor("Cellforge Test Face", 10), 1000);
  EXPECT_EQ(GetFontWidthFactor("Cellforge Test Face", 12), 1002);
  EXPECT_EQ(GetFontWidthFactor("Cellforge Test Face", 200), 1002);
  EXPECT_EQ(GetFontWidthFactor("Cellforge test face", 10), GetFontWidthFactor("ＭＳ Ｐゴシック", 10));
}

TEST(PageRanges, ItemsRangesAndOddTexts) {
  struct Case {
    const char* text;
    std::vector<int> in, out;
  };
  // A reversed range such as 7-5 holds no page and is not turned round. An open start begins at
  // page 1, and an open end has no upper limit for Contains. A bad item drops out alone, so "a,3"
  // still holds 3, and a number too long to represent matches nothing instead of being clamped.
  const Case cases[] = {
      {"1,3,5-7", {1, 3, 5, 6, 7}, {2, 4, 8}},
      {"1-999999", {1, 999999}, {0, 1000000}},
      {"5-", {5, 100000000}, {4}},
      {"-3", {1, 3}, {4}},
      {"7-5", {}, {5, 6, 7}},
      {"2,,5", {2, 5}, {3}},
      {" 1 - 2 , 4 ", {1, 2, 4}, {3}},
      {"a,3", {3}, {1}},
      {"", {}, {1}},
      {"-", {}, {1}},
      {"999999999999999999999", {}, {1}},
  };
  for (const Case& c : cases) {
    const cf::render::PageRangeList range(c.text);
    for (int p : c.in) EXPECT_TRUE(range.Contains(p)) << c.text << " " << p;
    for (int p : c.out) EXPECT_FALSE(range.Contains(p)) << c.text << " " << p;
  }
}

}  // namespace
