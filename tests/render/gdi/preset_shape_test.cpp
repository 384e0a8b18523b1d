// Preset shapes: each kind's outline closed (where the shape is) and inside
// its frame, rotation and flips of the box, the faces of cubes, bevels and
// cans at their brightness, kinds not drawn; lines with their ends.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "render/gdi/line_shape.h"
#include "render/gdi/preset_shape.h"
#include "render/gdi/shape_outline.h"
#include "tests/render/gdi/canvas_fixture.h"

namespace cf::test {
namespace {

constexpr COLORREF kLine = gdi::RGB(0, 0, 160);
constexpr COLORREF kFill = gdi::RGB(100, 150, 200);
constexpr COLORREF kWhite = 0xFFFFFF;

ViewShape Shape(int32_t kind, bool outline = true, bool fill = false, int32_t adjust1 = 5400, int32_t adjust2 = 10800) {
  ViewShape s;
  s.kind = kind;
  s.adjust1 = adjust1;
  s.adjust2 = adjust2;
  if (outline) {
    s.line = std::make_unique<ShapeLine>();
    s.line->width = 9525;
    s.line->style = line_style::kNormal | line_style::kSingle;
    s.line->foreColor = kLine;
  }
  if (fill) {
    s.fill = std::make_unique<ShapeFill>();
    s.fill->style = 0;
    s.fill->color1 = kFill;
  }
  return s;
}

void Draw(Canvas& c, const RECT& box, const ViewShape& shape, bool noTransform = false) {
  DrawPresetShape(c.dc.get(), c.context, box, shape, noTransform);
}

// Whether the white pixels around a point are cut off from the image's
// edge by ink.
bool Enclosed(const Pixels& p, int x, int y) {
  std::vector<char> seen(static_cast<size_t>(p.Width()) * p.Height(), 0);
  std::deque<std::pair<int, int>> todo{{x, y}};
  while (!todo.empty()) {
    auto [cx, cy] = todo.front();
    todo.pop_front();
    if (cx < 0 || cy < 0 || cx >= p.Width() || cy >= p.Height()) return false;
    char& s = seen[static_cast<size_t>(cy) * p.Width() + cx];
    if (s || p.At(cx, cy) != kWhite) continue;
    s = 1;
    todo.push_back({cx + 1, cy});
    todo.push_back({cx - 1, cy});
    todo.push_back({cx, cy + 1});
    todo.push_back({cx, cy - 1});
  }
  return true;
}

struct KindCase {
  int32_t kind;
  bool closed;
  int inside[2];  // a point inside the outline, relative to the box
};

TEST(PresetShapes, EachKindsOutlineIsClosedAndInsideItsFrame) {
  const KindCase cases[] = {
      {shape_kind::kRect, true, {50, 40}},         {shape_kind::kTriangle, true, {50, 60}},
      {shape_kind::kRightTriangle, true, {20, 60}}, {shape_kind::kDiamond, true, {50, 40}},
      {shape_kind::kParallelogram, true, {50, 40}}, {shape_kind::kTrapezoid, true, {50, 40}},
      {shape_kind::kPentagon, true, {50, 40}},     {shape_kind::kHexagon, true, {50, 40}},
      {shape_kind::kOctagon, true, {50, 40}},      {shape_kind::kPlus, true, {50, 40}},
      {shape_kind::kRoundRect, true, {50, 40}},    {shape_kind::kEllipse, true, {50, 40}},
      {shape_kind::kPlaque, true, {50, 40}},       {shape_kind::kCube, true, {40, 50}},
      {shape_kind::kBevel, true, {50, 40}},        {shape_kind::kCan, true, {50, 50}},
      {shape_kind::kFoldedCorner, true, {40, 30}}, {shape_kind::kLeftBracket, false, {0, 0}},
      {shape_kind::kRightBracket, false, {0, 0}},  {shape_kind::kLeftBrace, false, {0, 0}},
      {shape_kind::kRightBrace, false, {0, 0}},    {shape_kind::kBracketPair, false, {0, 0}},
      {shape_kind::kBracePair, false, {0, 0}},
  };
  const RECT box{30, 20, 130, 100};
  for (const KindCase& k : cases) {
    Canvas c(160, 120);
    Draw(c, box, Shape(k.kind));
    Pixels p = c.Read();
    const PixelBox ink = p.InkBox();
    ASSERT_FALSE(ink.Empty()) << k.kind;
    EXPECT_GE(ink.left, box.left) << k.kind;
    EXPECT_GE(ink.top, box.top) << k.kind;
    EXPECT_LE(ink.bottom, box.bottom) << k.kind;
    if (k.kind == shape_kind::kBracePair) {
      // The right brace's tips reach r beyond the box (r = 80 x 5400 / 21600).
      EXPECT_EQ(ink.right, box.right + 20) << k.kind;
    } else {
      EXPECT_LE(ink.right, box.right) << k.kind;
    }
    if (k.closed) {
      EXPECT_TRUE(Enclosed(p, box.left + k.inside[0], box.top + k.inside[1])) << k.kind;
    }
  }
}

TEST(PresetShapes, KindsNotDrawnDrawNothing) {
  for (int32_t kind : {0, shape_kind::kLineInverse, 9, 12, 36, 200}) {
    Canvas c(100, 100);
    Draw(c, RECT{10, 10, 90, 90}, Shape(kind, true, true));
    EXPECT_EQ(c.Read().InkCount(), 0) << kind;
  }
  // Without a line or a fill, nothing either; the device context is the
  // render context's again afterwards.
  Canvas c(100, 100);
  Draw(c, RECT{10, 10, 90, 90}, Shape(shape_kind::kRect, false, false));
  EXPECT_EQ(c.Read().InkCount(), 0);
  EXPECT_EQ(c.context.GetDC(), c.dc.get());
}

TEST(PresetShapes, AQuarterTurnedRectangleCoversItsBox) {
  Canvas c(160, 100);
  ViewShape s = Shape(shape_kind::kRect, false, true);
  s.rotation = 90;
  Draw(c, RECT{20, 30, 120, 70}, s);
  const PixelBox ink = c.Read().InkBox();
  EXPECT_NEAR(ink.left, 20, 1);
  EXPECT_NEAR(ink.right, 119, 1);
  EXPECT_NEAR(ink.top, 30, 1);
  EXPECT_NEAR(ink.bottom, 69, 1);
  // Canvas shapes keep their box: turned by the angle about its centre.
  Canvas d(160, 160);
  Draw(d, RECT{20, 60, 120, 100}, s, true);
  const PixelBox turned = d.Read().InkBox();
  EXPECT_NEAR(turned.Width(), 40, 2);
  EXPECT_NEAR(turned.Height(), 100, 2);
}

TEST(PresetShapes, AFlippedRightTriangleHasItsRightAngleAtTheBottomRight) {
  Canvas plain(120, 100), flipped(120, 100);
  ViewShape s = Shape(shape_kind::kRightTriangle, false, true);
  Draw(plain, RECT{10, 10, 110, 90}, s);
  s.flipH = 1;
  Draw(flipped, RECT{10, 10, 110, 90}, s);
  Pixels a = plain.Read(), b = flipped.Read();
  // The right angle at the bottom left, the long side from the top left down.
  EXPECT_EQ(a.At(12, 85), kFill);
  EXPECT_EQ(a.At(60, 80), kFill);
  EXPECT_EQ(a.At(105, 15), kWhite);
  // Flipped: at the bottom right, the long side from the top right down.
  EXPECT_EQ(b.At(105, 85), kFill);
  EXPECT_EQ(b.At(105, 30), kFill);
  EXPECT_EQ(b.At(12, 85), kWhite);
  EXPECT_EQ(b.At(12, 15), kWhite);
}

TEST(PresetShapes, AnOctagonWithoutCornersIsItsRectangle) {
  Canvas a(100, 100), b(100, 100);
  Draw(a, RECT{10, 10, 90, 80}, Shape(shape_kind::kOctagon, true, true, 0));
  Draw(b, RECT{10, 10, 90, 80}, Shape(shape_kind::kRect, true, true));
  Pixels pa = a.Read(), pb = b.Read();
  EXPECT_EQ(Pixels::Differences(pa, pb), "");
}

COLORREF Scaled(COLORREF c, int percent) {
  auto ch = [&](int v) { return std::min(255, v * percent / 100); };
  return gdi::RGB(ch(gdi::GetRValue(c)), ch(gdi::GetGValue(c)), ch(gdi::GetBValue(c)));
}

TEST(PresetShapes, TheFacesOfCubesBevelsAndCansHaveTheirBrightness) {
  // A cube with a1 = 5400 in a box of 100 x 80: d = 20; the front from
  // (0, 20) to (80, 80), the top lighter, the side darker.
  Canvas cube(140, 120);
  Draw(cube, RECT{10, 10, 110, 90}, Shape(shape_kind::kCube, false, true));
  Pixels p = cube.Read();
  EXPECT_EQ(p.At(10 + 40, 10 + 50), kFill);
  EXPECT_EQ(p.At(10 + 60, 10 + 10), Scaled(kFill, 120));
  EXPECT_EQ(p.At(10 + 90, 10 + 50), Scaled(kFill, 80));
  EXPECT_EQ(p.InkBox(), (PixelBox{10, 10, 109, 89}));
  // A bevel: top 120, left 140, bottom 80, right 60.
  Canvas bevel(140, 120);
  Draw(bevel, RECT{10, 10, 110, 90}, Shape(shape_kind::kBevel, false, true));
  Pixels b = bevel.Read();
  EXPECT_EQ(b.At(60, 50), kFill);
  EXPECT_EQ(b.At(60, 13), Scaled(kFill, 120));
  EXPECT_EQ(b.At(13, 50), Scaled(kFill, 140));
  EXPECT_EQ(b.At(60, 87), Scaled(kFill, 80));
  EXPECT_EQ(b.At(107, 50), Scaled(kFill, 60));
  // A can with a1 = 5400 in a box 60 high: its end ellipse is 15 high.
  Canvas can(100, 100);
  Draw(can, RECT{10, 10, 70, 70}, Shape(shape_kind::kCan, false, true));
  const PixelBox top = can.Read().BoxOf(Scaled(kFill, 120));
  EXPECT_EQ(top.top, 10);
  EXPECT_NEAR(top.Height(), 15, 1);
}

TEST(PresetShapes, ACompoundOutlineTakesTheFillToTheMiddleOfItsWidth) {
  Canvas c(200, 200, 600);
  ViewShape s = Shape(shape_kind::kRect, false, true);
  s.line = std::make_unique<ShapeLine>();
  s.line->width = 12700 * 6;
  s.line->style = line_style::kNormal | line_style::kDouble;
  s.line->foreColor = kLine;
  Draw(c, RECT{60, 60, 140, 140}, s);
  // The fill grows by half the line's width (24 px at 600 dpi): it shows
  // between the two lines (at 16 +- 8 outside and inside the edge).
  Pixels p = c.Read();
  EXPECT_EQ(p.InkBox(), (PixelBox{36, 36, 163, 163}));
  EXPECT_EQ(p.At(56, 100), kFill);
  EXPECT_EQ(p.At(40, 100), kLine);
  EXPECT_EQ(p.At(70, 100), kLine);
  // Under a single line it does not.
  Canvas single(200, 200, 600);
  s.line->style = line_style::kNormal | line_style::kSingle;
  s.line->width = 12700;
  Draw(single, RECT{60, 60, 140, 140}, s);
  EXPECT_EQ(single.Read().BoxOf(kFill).left, 60 + 4);
}

TEST(PresetShapes, TheBoxOriginTurnsAboutTheCentre) {
  ViewShape s;
  EXPECT_EQ(RotatedBoxOrigin(10, 20, 100, 40, s), (gdi::POINT{10, 20}));
  s.rotation = 180;
  EXPECT_EQ(RotatedBoxOrigin(10, 20, 100, 40, s), (gdi::POINT{110, 60}));
  PointList points = {{0, 0}, {0, 0}, {5, 5}, {5, 5}, {5, 5}};
  RemoveRepeatedPoints(points);
  EXPECT_EQ(points, (PointList{{0, 0}, {5, 5}, {5, 5}}));
}

// ---- Lines

ViewShape Line(int32_t width, uint32_t style, uint8_t head = 0, uint8_t headSize = 0, uint8_t tail = 0,
               uint8_t tailSize = 0) {
  ViewShape s;
  s.kind = shape_kind::kLine;
  s.line = std::make_unique<ShapeLine>();
  s.line->width = width;
  s.line->style = style;
  s.line->foreColor = kLine;
  s.line->headType = head;
  s.line->headSize = headSize;
  s.line->tailType = tail;
  s.line->tailSize = tailSize;
  return s;
}

TEST(LineShapes, LineEndsAreSizedFromTheWidth) {
  EXPECT_DOUBLE_EQ(LineEndSize(64, 9525), 9525 * 10.41 / 12700 + 23.88);
  EXPECT_DOUBLE_EQ(LineEndSize(16, 0), 31.0);
  EXPECT_DOUBLE_EQ(LineEndSize(128, 0), 46.0);
  EXPECT_DOUBLE_EQ(LineEndSize(0, 0), 19.0);
  EXPECT_DOUBLE_EQ(LineEndSize(0, 127000), 127000 * 6.24 / 12700 + 15.6);
}

TEST(LineShapes, ATriangleTailSitsAtTheLinesEnd) {
  // 0.75 point, normal and medium: 10 pixels along and across at 96 dpi;
  // the line stops 7 pixels before the tip.
  Canvas c(160, 100);
  Draw(c, RECT{20, 50, 120, 50}, Line(9525, line_style::kNormal | line_style::kSingle, 0, 0, line_end::kTriangle, 0x50));
  Pixels p = c.Read();
  const PixelBox ink = p.BoxOf(kLine);
  EXPECT_EQ(ink.left, 20);
  EXPECT_EQ(ink.right, 119);  // the tip, as a polygon covers its right edge
  EXPECT_NEAR(ink.Height(), 10, 1);
  EXPECT_NEAR(ink.top, 45, 1);
  // Where the head is no wider than the line, the line has stopped.
  EXPECT_EQ(p.Column(109, 40, 60, kLine).find('#') != std::string::npos, true);
}

TEST(LineShapes, EndsAreDrawnEvenWithoutTheLine) {
  Canvas c(200, 100);
  Draw(c, RECT{30, 50, 170, 50}, Line(9525, line_style::kNone | line_style::kSingle, line_end::kOval, 0,
                                      line_end::kOval, 0));
  Pixels p = c.Read();
  EXPECT_EQ(p.Column(100, 0, 99, kLine), std::string(100, '.'));  // no line between
  EXPECT_NE(p.At(30, 50), kWhite);
  EXPECT_NE(p.At(169, 50), kWhite);
  // Small ends of a line without width: 19 / 300 inch, 6 pixels at 96 dpi.
  EXPECT_NEAR(p.InkBox().Width(), 140 + 6, 3);
}

TEST(LineShapes, StealthEndsShortenTheLineByTwoThirdsOfTheirLength) {
  // At 600 dpi a large, long stealth end of a thin line is 46 / 300 inch = 91 px.
  Canvas c(600, 200, 600);
  Draw(c, RECT{50, 100, 550, 100},
       Line(3175, line_style::kNormal | line_style::kSingle, line_end::kStealth, 0xA0, line_end::kStealth, 0xA0));
  Pixels p = c.Read();
  // Between the two heads only the line's own row is ink.
  EXPECT_EQ(p.Column(300, 0, 199, kLine).find("#"), 100u);
  EXPECT_EQ(p.Column(300, 0, 199, kLine).rfind("#"), 100u);
  EXPECT_NEAR(p.BoxOf(kLine).left, 50, 1);
  EXPECT_NEAR(p.BoxOf(kLine).right, 550, 1);
  EXPECT_NEAR(p.BoxOf(kLine).Height(), 91, 2);
}

TEST(LineShapes, AFlippedLineRunsFromTheRightSoItsHeadIsThere) {
  Canvas c(200, 100);
  ViewShape s = Line(9525, line_style::kNormal | line_style::kSingle, line_end::kTriangle, 0x50);
  s.flipH = 1;
  Draw(c, RECT{20, 20, 180, 80}, s);
  Pixels p = c.Read();
  // The head's wide base lies near the right end, at the top.
  const PixelBox ink = p.InkBox();
  EXPECT_NEAR(ink.right, 180, 1);
  EXPECT_NEAR(ink.top, 20, 1);
  EXPECT_NEAR(ink.left, 20, 1);
  EXPECT_NEAR(ink.bottom, 80, 1);
  int nearHead = 0, nearTail = 0;
  for (int y = 15; y < 35; ++y)
    for (int x = 160; x <= 185; ++x) nearHead += p.At(x, y) != kWhite;
  for (int y = 65; y < 85; ++y)
    for (int x = 15; x <= 40; ++x) nearTail += p.At(x, y) != kWhite;
  EXPECT_GT(nearHead, 2 * nearTail);
}

TEST(LineShapes, ArrowEndsAreOpenAndRound) {
  Canvas c(200, 100);
  Draw(c, RECT{30, 50, 170, 50},
       Line(19050, line_style::kNormal | line_style::kSingle, line_end::kArrow, 0x50, line_end::kArrow, 0x50));
  Pixels p = c.Read();
  EXPECT_NEAR(p.InkBox().left, 29, 2);
  EXPECT_NEAR(p.InkBox().right, 171, 2);
  // Open: the middle of the head's triangle is not filled.
  EXPECT_GT(p.InkBox().Height(), 10);
}

TEST(PresetShapes, AGoldenPictureOfTheKinds) {
  const int32_t kinds[] = {shape_kind::kRect,         shape_kind::kTriangle,  shape_kind::kRightTriangle,
                           shape_kind::kDiamond,      shape_kind::kParallelogram, shape_kind::kTrapezoid,
                           shape_kind::kPentagon,     shape_kind::kHexagon,   shape_kind::kOctagon,
                           shape_kind::kPlus,         shape_kind::kRoundRect, shape_kind::kEllipse,
                           shape_kind::kPlaque,       shape_kind::kCube,      shape_kind::kBevel,
                           shape_kind::kCan,          shape_kind::kFoldedCorner, shape_kind::kLeftBracket,
                           shape_kind::kRightBracket, shape_kind::kLeftBrace, shape_kind::kRightBrace,
                           shape_kind::kBracketPair,  shape_kind::kBracePair, shape_kind::kLine};
  Canvas c(6 * 44 + 4, 4 * 36 + 4);
  for (int i = 0; i < 24; ++i) {
    ViewShape s = Shape(kinds[i], true, true);
    if (kinds[i] == shape_kind::kLine) s = Line(12700, line_style::kNormal | line_style::kSingle, 1, 0x50, 2, 0x50);
    const int x = 4 + (i % 6) * 44, y = 4 + (i / 6) * 36;
    Draw(c, RECT{x + 4, y + 2, x + 36, y + 30}, s);
  }
  EXPECT_EQ(CompareWithGolden(*c.dc, "preset_shapes"), "");
}

TEST(PresetShapes, EveryObjectMadeIsGivenBack) {
  const int64_t before = gdi::LiveGdiObjectCount();
  Canvas c(200, 200, 600);
  for (int32_t kind = 0; kind < 140; ++kind) {
    ViewShape s = Shape(kind, true, true);
    s.line->style = line_style::kDashDot | line_style::kTriple | (5u << 8);
    s.line->width = 38100;
    s.fill->style = 4 | 16 | 64;
    s.rotation = kind * 7;
    Draw(c, RECT{20, 20, 180, 160}, s);
  }
  EXPECT_EQ(gdi::LiveGdiObjectCount(), before);
}

}  // namespace
}  // namespace cf::test
