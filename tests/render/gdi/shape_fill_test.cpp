// Shape fills: solid ones left unclipped, patterns enlarged with the
// resolution, gradient stops and directions, translucency, the clip that
// keeps every fill inside its polygon and comes back afterwards, the
// measuring forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "render/gdi/pattern_bitmaps.h"
#include "render/gdi/shape_fill.h"
#include "tests/render/gdi/canvas_fixture.h"

namespace cf::test {
namespace {

using gdi::POINT;
// Exercises FillShapePolygon by painting closed polygons on small canvases and reading the pixels
// back. Each test builds a style word, often through Gradient, hands it to Fill, and compares the
// picture with expected colours, with a plain GDI drawing, with a solid fill used as a mask or
// with a stored picture. Some tests set a clip or switch on the measuring state before the fill,
// because both belong to the canvas and change or outlive the call. One test skips the polygon
// entry and calls the band painter directly.
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;
constexpr COLORREF kRed = gdi::RGB(220, 0, 0);
constexpr COLORREF kBlue = gdi::RGB(0, 0, 200);

// Closed ring of five points, the first repeated at the end. The right and bottom edges are
// exclusive once filled: Box(10, 20, 190, 150) covers columns 10 to 189 and rows 20 to 149.
std::vector<POINT> Box(LONG l, LONG t, LONG r, LONG b) { return {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}; }

void Fill(Canvas& c, const std::vector<POINT>& p, uint32_t style, COLORREF c1, COLORREF c2) {
  FillShapePolygon(c.context, p.data(), static_cast<int32_t>(p.size()), style, c1, c2);
}

// The variation counts from 0 and sits at bit 20, while the case names below count from 1. It has
// to stay under 16, because a preset number starts at bit 24 of the same word.
uint32_t Gradient(uint32_t type, int variation, uint32_t mode = fill_style::kTwoColours) {
  return fill_style::kGradient | mode | type | (static_cast<uint32_t>(variation) << 20);
}

// Reading red alone is enough as long as both colours are greys, where the three channels are
// equal.
int Gray(COLORREF c) { return gdi::GetRValue(c); }

TEST(ShapeFills, ASolidFillIsThePolygonItselfAndLeavesTheClipAlone) {
  const std::vector<POINT> shape = {{5, 5}, {60, 12}, {30, 50}, {5, 5}};
  Canvas a(80, 60), b(80, 60);
  // The clip is larger than the shape, which ends at x 60 and y 50, so it cuts nothing and canvas
  // b can go without one. Finding it unchanged afterwards shows that the solid path left it alone.
  a.dc->IntersectClipRect(0, 0, 70, 55);
  Fill(a, shape, fill_style::kSolid, kRed, 0);
  RECT box;
  EXPECT_EQ(a.dc->GetClipBox(&box), gdi::SIMPLEREGION);
  EXPECT_EQ(box.right, 70);
  // Without the null pen the polygon's outline would add pixels along the edge and the two
  // pictures would differ.
  b.dc->SelectObject(std::static_pointer_cast<const gdi::Pen>(gdi::GetStockObject(gdi::NULL_PEN)));
  b.dc->SelectObject(gdi::CreateSolidBrush(kRed));
  b.dc->Polygon(shape.data(), static_cast<int>(shape.size()));
  Pixels pa = a.Read(), pb = b.Read();
  EXPECT_EQ(Pixels::Differences(pa, pb), "");
  // Fewer than two points fill nothing.
  Canvas none(20, 20);
  FillShapePolygon(none.context, shape.data(), 1, fill_style::kGradient, kRed, kBlue);
  // A null pointer must be refused even with a count of 4, which the count check alone would let
  // through.
  FillShapePolygon(none.context, nullptr, 4, fill_style::kSolid, kRed, kBlue);
  EXPECT_EQ(none.Read().InkCount(), 0);
}

TEST(ShapeFills, APatternGrowsToOnePixelPer75thOfAnInch) {
  // At 600 dpi a pattern pixel is 8 device pixels, on tiles of 64.
  Canvas c(200, 160, 600);
  // The pattern number goes into the style from bit 8 up, and the same number added to 4399 gives
  // the bitmap's resource id, here 4436.
  const int pattern = 37;
  Fill(c, Box(10, 20, 190, 150), fill_style::kPattern | (pattern << 8), kBlue, kWhite);
  DWORD size = 0;
  auto bytes = LoadResourceCopy(cf::render::RendererModule(), 4399 + pattern, cf::render::kResourceBitmap, &size);
  gdi::DibView dib;
  ASSERT_TRUE(gdi::ParsePackedDib(std::span<const uint8_t>(bytes.get(), size), dib));
  auto ink = [&](int x, int y) {
    // Rows are stored bottom up and padded to 4 bytes, so the top row, y = 0, starts at byte 28.
    // The highest bit is the leftmost pixel, and a clear bit means the first colour.
    const uint8_t* row = dib.bits.data() + static_cast<size_t>(7 - y) * 4;
    return ((row[0] >> (7 - x)) & 1) == 0;
  };
  Pixels p = c.Read();
  int wrong = 0;
  // The pattern is anchored to the canvas origin, not to the box. The box's first pixel (10, 20)
  // therefore shows pattern column 10 / 8 = 1 and row 20 / 8 = 2.
  for (int y = 20; y < 150; ++y)
    for (int x = 10; x < 190; ++x) wrong += p.At(x, y) != (ink((x % 64) / 8, (y % 64) / 8) ? kBlue : kWhite);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(p.CountWhere([](COLORREF v) { return v == kBlue; }) > 0, true);
  EXPECT_EQ(p.BoxOf(kBlue).left >= 10 && p.BoxOf(kBlue).right < 190, true);
}

TEST(ShapeFills, ATwoColourGradientPassesThroughItsStops) {
  // Black to white, horizontal, variation 1: black at the top, white at the
  // bottom; the rows at 20, 40, 60 and 80 percent are the mixed stops.
  Canvas c(60, 100);
  Fill(c, Box(0, 0, 60, 100), Gradient(fill_style::kHorizontal, 0), kBlack, kWhite);
  Pixels p = c.Read();
  EXPECT_EQ(p.At(30, 0), kBlack);
  // Mixed values are cut, not rounded: 10 % of 255 is 25.5 and gives 25, and the 70 % and 90 %
  // stops give 178 and 229 the same way.
  EXPECT_EQ(Gray(p.At(30, 20)), 25);   // white x 10 % + black x 90 %
  EXPECT_EQ(Gray(p.At(30, 40)), 102);  // 40 % + 70 %
  EXPECT_EQ(Gray(p.At(30, 60)), 178);
  EXPECT_EQ(Gray(p.At(30, 80)), 229);
  EXPECT_GE(Gray(p.At(30, 99)), 250);
  for (int y = 1; y < 100; ++y) EXPECT_GE(Gray(p.At(30, y)), Gray(p.At(30, y - 1))) << y;
  // A row is one colour.
  for (int y = 0; y < 100; y += 7) EXPECT_EQ(p.Row(y, 0, 59, p.At(0, y)), std::string(60, '#')) << y;
  // One colour with a brightness: 1000 is white at the far end, 0 black.
  Canvas light(40, 100), dark(40, 100);
  // In this mode the last argument is a brightness number and not a colour.
  Fill(light, Box(0, 0, 40, 100), Gradient(fill_style::kHorizontal, 0, fill_style::kOneColour), kRed, 1000);
  Fill(dark, Box(0, 0, 40, 100), Gradient(fill_style::kHorizontal, 0, fill_style::kOneColour), kRed, 0);
  EXPECT_EQ(light.Read().At(20, 0), kRed);
  // Green is read here because red already starts at 220 and would hardly show the change, while
  // green has to climb from 0. The dark canvas is judged by red, its one channel that has to fall.
  EXPECT_GE(gdi::GetGValue(light.Read().At(20, 99)), 250);
  EXPECT_LE(gdi::GetRValue(dark.Read().At(20, 99)), 5);
}

TEST(ShapeFills, DirectionsAndVariationsPutTheFirstColourWhereTheySay) {
  // Horizontal and vertical gradients do not share the meaning of variations 2 and 3: horizontal 2
  // has the first colour in the middle, vertical 2 has it at the edges. Keep the rows separate
  // when changing either.
  struct Case {
    const char* name;
    uint32_t style;
    int x, y;  // where the first colour is
    int ox, oy;  // where the last colour is
  } cases[] = {
      {"horizontal 1", Gradient(fill_style::kHorizontal, 0), 50, 0, 50, 99},
      {"horizontal 2", Gradient(fill_style::kHorizontal, 1), 50, 99, 50, 0},
      {"horizontal 3: first in the middle", Gradient(fill_style::kHorizontal, 2), 50, 50, 50, 0},
      {"horizontal 4: first at the edges", Gradient(fill_style::kHorizontal, 3), 50, 0, 50, 50},
      {"vertical 1", Gradient(fill_style::kVertical, 0), 0, 50, 99, 50},
      {"vertical 3: first at the edges", Gradient(fill_style::kVertical, 2), 0, 50, 50, 50},
      {"vertical 4: first in the middle", Gradient(fill_style::kVertical, 3), 50, 50, 0, 50},
      {"corner 1: top left", Gradient(fill_style::kFromCorner, 0), 0, 0, 99, 99},
      {"corner 2: top right", Gradient(fill_style::kFromCorner, 1), 99, 0, 0, 99},
      {"corner 3: bottom right", Gradient(fill_style::kFromCorner, 2), 99, 99, 0, 0},
      {"corner 4: bottom left", Gradient(fill_style::kFromCorner, 3), 0, 99, 99, 0},
      {"centre 1: first at the centre", Gradient(fill_style::kFromCentre, 0), 50, 50, 0, 0},
      {"centre 2: first outside", Gradient(fill_style::kFromCentre, 1), 0, 0, 50, 50},
      {"rising", Gradient(fill_style::kRisingDiagonal, 0), 0, 0, 99, 99},
      {"falling", Gradient(fill_style::kFallingDiagonal, 0), 99, 0, 0, 99},
  };
  for (const auto& k : cases) {
    Canvas c(100, 100);
    Fill(c, Box(0, 0, 100, 100), k.style, kBlack, kWhite);
    Pixels p = c.Read();
    // The limits are loose because the probes sit near a stop and not exactly on it, as with a
    // middle at 50 in a box of 100.
    EXPECT_LE(Gray(p.At(k.x, k.y)), 40) << k.name;
    EXPECT_GE(Gray(p.At(k.ox, k.oy)), 200) << k.name;
  }
  // Variations 3 and 4 of a centre gradient and unknown types draw nothing.
  for (uint32_t style : {Gradient(fill_style::kFromCentre, 2), Gradient(fill_style::kFromCentre, 3), Gradient(224, 0),
                         fill_style::kGradient | fill_style::kPreset | (25u << 24), fill_style::kGradient | 32u}) {
    Canvas c(50, 50);
    // Both colours are black so that a band painted by mistake would show against the white
    // canvas.
    Fill(c, Box(0, 0, 50, 50), style, kBlack, kBlack);
    EXPECT_EQ(c.Read().InkCount(), 0) << style;
  }
}

TEST(ShapeFills, PresetGradientsRunThroughTheirColours) {
  // Preset 21 (chrome) starts white, is dark at 16 percent and white at 80.
  Canvas c(40, 100);
  const uint32_t chrome = 21u << 24;
  // The preset number fills the top byte of the style and of colour 2. Colour 1 is black here, yet
  // the first row must be white, so the preset's own colours decide.
  Fill(c, Box(0, 0, 40, 100), Gradient(fill_style::kHorizontal, 0, fill_style::kPreset) | chrome, 0, chrome);
  Pixels p = c.Read();
  EXPECT_EQ(p.At(20, 0), 0xFFFFFFu);
  EXPECT_EQ(p.At(20, 16), 0x202020u);
  EXPECT_EQ(p.At(20, 80), 0xFFFFFFu);
  // The preset may come in colour 2 alone.
  Canvas d(40, 100);
  Fill(d, Box(0, 0, 40, 100), Gradient(fill_style::kHorizontal, 0, fill_style::kPreset), 0, chrome);
  EXPECT_EQ(d.Read().At(20, 16), 0x202020u);
}

TEST(ShapeFills, TranslucencyLetsHalfOfWhatIsUnderShowThrough) {
  Canvas c(100, 80);
  c.dc->FillRect(RECT{0, 0, 100, 80}, gdi::CreateSolidBrush(kBlue));
  Fill(c, Box(10, 10, 90, 70), fill_style::kTranslucent, kRed, 0);
  Pixels p = c.Read();
  // Every other diagonal is the colour: the blend is half and half.
  int64_t red = 0, blue = 0, wrong = 0;
  // The loop starts at 11 because column 10 holds no red, although the diagonal rule would want it
  // at (10, 10). Over 79 columns and 60 rows the even sums give 2370 of 4740 pixels, exactly half.
  for (int y = 10; y < 70; ++y)
    for (int x = 11; x < 90; ++x) {
      const COLORREF want = (x + y) % 2 == 0 ? kRed : kBlue;
      wrong += p.At(x, y) != want;
      red += p.At(x, y) == kRed;
      blue += p.At(x, y) == kBlue;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_NEAR(static_cast<double>(red) / (red + blue), 0.5, 0.01);
  // Nothing outside the polygon.
  EXPECT_EQ(p.BoxOf(kRed), (PixelBox{11, 10, 89, 69}));
}

TEST(ShapeFills, EveryFillStaysInsideItsPolygon) {
  const std::vector<POINT> shape = {{8, 4}, {92, 30}, {60, 76}, {20, 60}, {8, 4}};
  // The solid fill serves as the mask: its black pixels are the exact set that the other fills may
  // touch.
  Canvas mask(100, 80);
  Fill(mask, shape, fill_style::kSolid, kBlack, 0);
  Pixels inside = mask.Read();
  const uint32_t styles[] = {
      fill_style::kPattern | (5u << 8),      fill_style::kTexture | (3u << 14),     Gradient(fill_style::kVertical, 0),
      Gradient(fill_style::kFromCentre, 1), Gradient(fill_style::kRisingDiagonal, 2), fill_style::kTranslucent,
  };
  for (uint32_t style : styles) {
    Canvas c(100, 80);
    Fill(c, shape, style, kRed, kBlue);
    Pixels p = c.Read();
    int outside = 0, painted = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 100; ++x) {
        const bool ink = p.At(x, y) != kWhite;
        painted += ink;
        outside += ink && inside.At(x, y) != kBlack;
      }
    EXPECT_EQ(outside, 0) << style;
    // Guards against a fill that paints nothing and so passes the outside check. The polygon
    // covers about 3372 pixels, and even the translucent fill, at half of them, stays well above
    // 1000.
    EXPECT_GT(painted, 1000) << style;
  }
}

TEST(ShapeFills, TheClipRegionComesBackAfterAFill) {
  Canvas c(100, 100);
  c.dc->IntersectClipRect(10, 10, 60, 70);
  // The box reaches beyond the clip on every side, so the fill has to narrow its own clip and then
  // put back the caller's rectangle, not the polygon's.
  Fill(c, Box(0, 0, 100, 100), Gradient(fill_style::kHorizontal, 0), kRed, kBlue);
  RECT box;
  EXPECT_EQ(c.dc->GetClipBox(&box), gdi::SIMPLEREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 70);
  Canvas d(100, 100);
  Fill(d, Box(0, 0, 100, 100), fill_style::kPattern | (3u << 8), kRed, kBlue);
  EXPECT_EQ(d.dc->GetClipRgn(), 0);  // none before, none after
  // Filling the whole canvas proves the point in pixels: a clip left behind would keep the count
  // below 100 x 100.
  d.dc->FillRect(RECT{0, 0, 100, 100}, gdi::CreateSolidBrush(kBlack));
  EXPECT_EQ(d.Read().CountOf(kBlack), 10000);
}

TEST(ShapeFills, TheMeasuringPassPaintsOnlyTranslucentBoxes) {
  Canvas c(100, 100);
  c.context.SetMeasuring(1);
  for (uint32_t style : {fill_style::kPattern | (3u << 8), fill_style::kTexture | (1u << 14),
                         Gradient(fill_style::kHorizontal, 0)})
    Fill(c, Box(10, 10, 90, 90), style, kRed, kBlue);
  EXPECT_EQ(c.Read().InkCount(), 0);
  c.dc->SelectObject(gdi::CreateSolidBrush(kBlack));
  Fill(c, Box(10, 20, 50, 60), fill_style::kTranslucent, kRed, 0);
  // Only the extent is checked, not the colour. Here the box starts at its true left edge, column
  // 10, unlike the red pixels of the painting pass.
  EXPECT_EQ(c.Read().InkBox(), (PixelBox{10, 20, 49, 59}));
}

TEST(ShapeFills, GradientBandsOfAFlatBoxAreSkipped) {
  // No height: the corner and diagonal layouts have nothing to divide by.
  Canvas c(100, 40);
  // Top and bottom are both 10. A layout that divided by the height would fail here, so each of
  // the nine has to leave before that.
  for (int layout = 1; layout <= 9; ++layout) FillGradientBands(c.context, RECT{10, 10, 90, 10}, layout, 0, 100, kRed, kBlue);
  EXPECT_EQ(c.Read().InkCount(), 0);
}

TEST(ShapeFills, AGoldenPictureOfTheGradients) {
  // Six types in rows, four variations in columns, two colours.
  Canvas c(4 * 34 + 2, 6 * 26 + 2);
  // The order fixes the rows of the stored picture, so reordering or inserting a type changes
  // every row after it.
  const uint32_t types[] = {fill_style::kHorizontal, fill_style::kVertical, fill_style::kRisingDiagonal,
                            fill_style::kFallingDiagonal, fill_style::kFromCorner, fill_style::kFromCentre};
  for (int t = 0; t < 6; ++t)
    for (int v = 0; v < 4; ++v)
      Fill(c, Box(2 + v * 34, 2 + t * 26, 2 + v * 34 + 32, 2 + t * 26 + 24), Gradient(types[t], v),
           gdi::RGB(0, 40, 160), gdi::RGB(255, 230, 120));
  EXPECT_EQ(CompareWithGolden(*c.dc, "gradients"), "");
}

}  // namespace
}  // namespace cf::test
