// Shape outlines: thin lines as plain polylines, widths in EMU, dashes that
// bend round corners without a seam, round dots and round ends, compound
// lines of each kind, a pattern painted only inside the stroke.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/gdi/shape_outline.h"
#include "tests/render/gdi/canvas_fixture.h"

namespace cf::test {
namespace {

using gdi::POINT;
constexpr COLORREF kInk = gdi::RGB(0, 0, 200);
constexpr COLORREF kWhite = 0xFFFFFF;

void Outline(Canvas& c, const std::vector<POINT>& p, int32_t width, uint32_t style, COLORREF c2 = kWhite) {
  DrawShapeOutline(c.context, p.data(), static_cast<int32_t>(p.size()), width, style, kInk, c2);
}

// The bands of ink down one column: each band's first row and height.
std::vector<std::pair<int, int>> Bands(Pixels& p, int x, int y0, int y1) {
  std::vector<std::pair<int, int>> bands;
  for (int y = y0; y <= y1; ++y) {
    if (p.At(x, y) == kWhite) continue;
    if (!bands.empty() && bands.back().first + bands.back().second == y)
      ++bands.back().second;
    else
      bands.push_back({y, 1});
  }
  return bands;
}

TEST(ShapeOutlines, EmuBecomePixelsThroughTheContext) {
  Canvas c96(10, 10), c600(10, 10, 600), zoomed(10, 10, 96, 200);
  EXPECT_EQ(EmuToPixels(c96.context, 9525), 0);  // 0.99 truncated: drawn at least 1 wide
  EXPECT_EQ(EmuToPixels(c96.context, 12700 * 3), 3);
  EXPECT_EQ(EmuToPixels(c600.context, 12700 * 3), 24);
  EXPECT_EQ(EmuToPixels(zoomed.context, 12700 * 3), 7);
  EXPECT_EQ(EmuToPixels(c96.context, -5), 0);
}

TEST(ShapeOutlines, AThinLineIsAPlainPolyline) {
  const std::vector<POINT> path = {{10, 10}, {80, 15}, {40, 60}, {10, 10}};
  Canvas a(100, 80), b(100, 80);
  Outline(a, path, 9525, line_style::kNormal | line_style::kSingle);
  b.dc->SelectObject(gdi::CreatePen(gdi::PS_SOLID, 1, kInk));
  b.dc->Polyline(path.data(), 4);
  Pixels pa = a.Read(), pb = b.Read();
  EXPECT_EQ(Pixels::Differences(pa, pb), "");
  // Fewer than two distinct points draw nothing.
  Canvas none(20, 20);
  Outline(none, {{5, 5}}, 12700, line_style::kNormal);
  Outline(none, {{5, 5}, {5, 5}}, 12700 * 4, line_style::kNormal);
  EXPECT_EQ(none.Read().InkCount(), 0);
}

TEST(ShapeOutlines, AWideLineCoversItsWidth) {
  // 3 points at 96 dpi: 3 pixels wide, so 1 each side (h = 1) plus the
  // one-pixel pen; at 600 dpi 24 pixels, 12 each side.
  Canvas c(300, 120, 600);
  Outline(c, {{20, 60}, {280, 60}}, 12700 * 3, line_style::kNormal | line_style::kSingle);
  Pixels p = c.Read();
  const auto bands = Bands(p, 150, 0, 119);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].first, 48);
  EXPECT_EQ(bands[0].second, 24);
  EXPECT_EQ(p.InkBox().left, 20);
  EXPECT_EQ(p.InkBox().right, 279);
}

TEST(ShapeOutlines, ADashedRectangleKeepsOneRhythmRoundItsCorners) {
  const std::vector<POINT> square = {{20, 20}, {180, 20}, {180, 180}, {20, 180}, {20, 20}};
  Canvas c(200, 200, 600);
  Outline(c, square, 12700, line_style::kDash | line_style::kSingle);  // 8 px wide, dashes 32, gaps 24
  Pixels p = c.Read();
  // The first dash starts at the starting corner and bends nowhere else
  // than at the corners: the corner pixels on the outside are ink.
  EXPECT_NE(p.At(17, 17), kWhite);
  EXPECT_NE(p.At(20, 17), kWhite);
  EXPECT_NE(p.At(17, 20), kWhite);
  // The rhythm along the top edge: dashes of 32 (+1 where they end
  // mitred), gaps of 24.
  const std::string top = p.Row(20, 20, 179, kInk);
  EXPECT_EQ(top.substr(0, 32), std::string(32, '#'));
  EXPECT_EQ(top.substr(33, 22), std::string(22, '.'));
  // Every edge has its share of dashes: 33 of every 57 pixels.
  const std::string left = p.Column(20, 24, 176, kInk), right = p.Column(180 - 1, 24, 176, kInk);
  const std::string bottom = p.Row(180 - 1, 24, 176, kInk);
  for (const std::string* edge : {&top, &left, &right, &bottom}) {
    const double share = static_cast<double>(std::count(edge->begin(), edge->end(), '#')) / edge->size();
    EXPECT_NEAR(share, 33.0 / 57, 0.12);
  }
}

TEST(ShapeOutlines, CompoundLinesOfEachKind) {
  // A 6-point line (48 px at 600 dpi) drawn rightward: the left of travel is up.
  struct Case {
    uint32_t compound;
    std::vector<int> heights;  // the bands from top to bottom
  } cases[] = {
      {line_style::kSingle, {48}},
      {line_style::kDouble, {16, 16}},
      {line_style::kThickThin, {9, 29}},
      {line_style::kThinThick, {29, 9}},
      {line_style::kTriple, {8, 16, 8}},
  };
  for (const Case& k : cases) {
    Canvas c(300, 140, 600);
    Outline(c, {{20, 70}, {280, 70}}, 12700 * 6, line_style::kNormal | k.compound);
    Pixels p = c.Read();
    const auto bands = Bands(p, 150, 0, 139);
    ASSERT_EQ(bands.size(), k.heights.size()) << k.compound;
    for (size_t i = 0; i < bands.size(); ++i) EXPECT_NEAR(bands[i].second, k.heights[i], 1) << k.compound << " band " << i;
    // Together they span the line's width, about the line.
    EXPECT_NEAR(bands.front().first, 70 - 24, 2) << k.compound;
    EXPECT_NEAR(bands.back().first + bands.back().second, 70 + 24, 2) << k.compound;
  }
}

TEST(ShapeOutlines, ADoubleLineIsTwoLinesAThirdOfItsWidth) {
  // 4.5 points at 600 dpi: two lines of 1.5 points (12 px) whose centres
  // are about 3 points (24 px) apart.
  Canvas c(300, 140, 600);
  Outline(c, {{20, 70}, {280, 70}}, 57150, line_style::kNormal | line_style::kDouble);
  Pixels p = c.Read();
  const auto bands = Bands(p, 150, 0, 139);
  ASSERT_EQ(bands.size(), 2u);
  const double centre0 = bands[0].first + bands[0].second / 2.0, centre1 = bands[1].first + bands[1].second / 2.0;
  EXPECT_NEAR(centre1 - centre0, 24, 1.5);
  EXPECT_NEAR(bands[0].second, 12, 1);
}

TEST(ShapeOutlines, ThinRoundDotsAreAPointApart) {
  // Half a point at 600 dpi: dots of radius 2 every 8 pixels (one point).
  Canvas c(300, 40, 600);
  Outline(c, {{20, 20}, {280, 20}}, 6350, line_style::kSysDash | line_style::kSingle);
  Pixels p = c.Read();
  const std::string row = p.Row(20, 20, 100, kInk);
  for (int x = 0; x <= 72; x += 8) EXPECT_EQ(row[x], '#') << x;
  EXPECT_EQ(row[4], '.');
  EXPECT_LE(p.InkBox().Height(), 5);
}

TEST(ShapeOutlines, RoundLinesHaveRoundEndsAndCorners) {
  Canvas square(300, 140, 600), round(300, 140, 600);
  Outline(square, {{40, 70}, {260, 70}}, 12700 * 6, line_style::kNormal | line_style::kSingle);
  Outline(round, {{40, 70}, {260, 70}}, 12700 * 6, line_style::kRound | line_style::kSingle);
  const PixelBox s = square.Read().InkBox(), r = round.Read().InkBox();
  // The caps reach half the width beyond each end.
  EXPECT_EQ(s.left, 40);
  EXPECT_NEAR(r.left, 40 - 24, 1);
  EXPECT_NEAR(r.right, 260 + 24, 1);
  // A round cap leaves the box's corners clear.
  Pixels p = round.Read();
  EXPECT_EQ(p.At(r.left, 70 - 23), kWhite);
  EXPECT_NE(p.At(r.left + 1, 70), kWhite);
}

TEST(ShapeOutlines, APatternIsPaintedOnlyInsideTheStroke) {
  Canvas c(300, 140, 600);
  c.dc->IntersectClipRect(0, 0, 290, 130);
  Outline(c, {{20, 70}, {280, 70}}, 12700 * 6, line_style::kNormal | line_style::kSingle | (3u << 8),
          gdi::RGB(255, 255, 0));
  Pixels p = c.Read();
  // Ink and ground of the pattern, all within the stroke's band.
  EXPECT_EQ(p.InkBox(), (PixelBox{20, 46, 279, 93}));
  EXPECT_GT(p.CountOf(gdi::RGB(255, 255, 0)), 1000);
  EXPECT_GT(p.CountOf(kInk), 500);
  RECT box;
  EXPECT_EQ(c.dc->GetClipBox(&box), gdi::SIMPLEREGION);
  EXPECT_EQ(box.right, 290);
  // In the measuring pass the stroke is drawn solid, without its pattern,
  // so that it still counts for the extent.
  Canvas m(300, 140, 600);
  m.context.SetMeasuring(1);
  Outline(m, {{20, 70}, {280, 70}}, 12700 * 6, line_style::kNormal | line_style::kSingle | (3u << 8),
          gdi::RGB(255, 255, 0));
  EXPECT_EQ(m.Read().BoxOf(kInk), (PixelBox{20, 46, 279, 93}));
}

TEST(ShapeOutlines, DotsUseNoMorePointsThanTheirSizeNeeds) {
  Canvas c(100, 100);
  c.dc->SelectObject(std::static_pointer_cast<const gdi::Pen>(gdi::GetStockObject(gdi::NULL_PEN)));
  c.dc->SelectObject(gdi::CreateSolidBrush(kInk));
  DrawDot(c.context, 10, 10, 1);
  EXPECT_EQ(c.Read().CountOf(kInk), 0);  // one pixel of the pen, and the pen is null
  c.dc->SelectObject(gdi::CreatePen(gdi::PS_SOLID, 1, kInk));
  DrawDot(c.context, 10, 10, 1);
  EXPECT_EQ(c.Read().CountOf(kInk), 1);
  DrawDot(c.context, 50, 50, 30);
  const PixelBox disc = c.Read().BoxWhere([](COLORREF v) { return v == kInk; });
  EXPECT_EQ(disc.right, 80);
  EXPECT_EQ(disc.bottom, 80);
}

TEST(ShapeOutlines, AGoldenPictureOfTheDashesAndCompounds) {
  Canvas c(240, 200);
  const uint32_t dashes[] = {line_style::kNormal,   line_style::kSysDot,      line_style::kSysDash,
                             line_style::kDash,     line_style::kDashDot,     line_style::kLongDash,
                             line_style::kLongDashDot, line_style::kLongDashDotDot, line_style::kRound};
  for (int i = 0; i < 9; ++i) Outline(c, {{10, 10 + i * 12}, {110, 10 + i * 12}, {115, 20 + i * 12}}, 25400, dashes[i] | line_style::kSingle);
  const uint32_t compounds[] = {line_style::kSingle, line_style::kDouble, line_style::kThickThin, line_style::kThinThick,
                                line_style::kTriple};
  for (int i = 0; i < 5; ++i) Outline(c, {{130, 14 + i * 20}, {230, 14 + i * 20}}, 12700 * 8, line_style::kNormal | compounds[i]);
  Outline(c, {{20, 130}, {100, 130}, {100, 190}, {20, 190}, {20, 130}}, 38100, line_style::kDash | line_style::kSingle);
  Outline(c, {{130, 130}, {230, 150}, {150, 190}}, 50800, line_style::kNormal | line_style::kSingle | (21u << 8),
          gdi::RGB(255, 220, 0));
  EXPECT_EQ(CompareWithGolden(*c.dc, "outlines"), "");
}

}  // namespace
}  // namespace cf::test
