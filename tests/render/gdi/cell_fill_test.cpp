// Cell fills: solid grounds, each gray pattern's grid against its bitmap's
// bits, which bitmap a resolution takes, darkGrid enlarged, hatch lines on
// the device grid, the pattern fixed to the page as the window scrolls.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gdi/gdi_objects.h"
#include "render/gdi/cell_fill.h"
#include "render/gdi/pattern_bitmaps.h"
#include "tests/render/gdi/canvas_fixture.h"

namespace cf::test {
namespace {

constexpr COLORREF kInk = gdi::RGB(200, 0, 0);
constexpr COLORREF kGround = gdi::RGB(255, 255, 150);
constexpr COLORREF kWhite = 0xFFFFFF;

// Whether pixel (x, y) of a two-colour bitmap resource is ink (a clear bit).
class PatternBits {
 public:
  explicit PatternBits(int id) {
    DWORD size = 0;
    m_bytes = LoadResourceCopy(cf::render::RendererModuleWithTextures(), id, cf::render::kResourceBitmap, &size);
    if (m_bytes) m_ok = gdi::ParsePackedDib(std::span<const uint8_t>(m_bytes.get(), size), m_dib);
  }
  bool Ok() const { return m_ok; }
  int Width() const { return m_dib.header.biWidth; }
  int Height() const { return m_dib.header.biHeight; }
  bool Ink(int x, int y) const {
    const uint32_t stride = gdi::DibStride(Width(), m_dib.header.biBitCount);
    const uint8_t* row = m_dib.bits.data() + static_cast<size_t>(Height() - 1 - y) * stride;  // bottom-up
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
  }
  int InkCount() const {
    int n = 0;
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x) n += Ink(x, y);
    return n;
  }

 private:
  std::unique_ptr<BYTE[]> m_bytes;
  gdi::DibView m_dib;
  bool m_ok = false;
};

int Mod(int a, int b) { return ((a % b) + b) % b; }

TEST(CellFills, TheGrayBitmapsHaveTheirShareOfInk) {
  const int ink[] = {48, 32, 16, 8, 4, 2, 1};
  for (int i = 0; i < 7; ++i) {
    PatternBits bits(4300 + i);
    ASSERT_TRUE(bits.Ok()) << 4300 + i;
    EXPECT_EQ(bits.Width(), 8);
    EXPECT_EQ(bits.InkCount(), ink[i]) << 4300 + i;
  }
  PatternBits grid(4308);
  ASSERT_TRUE(grid.Ok());
  EXPECT_EQ(grid.InkCount(), 32);
  EXPECT_TRUE(grid.Ink(0, 0) && grid.Ink(1, 1) && !grid.Ink(2, 0) && !grid.Ink(0, 2));
  for (int n = 1; n <= 48; ++n) EXPECT_TRUE(PatternBits(4399 + n).Ok()) << "pattern " << n;
  for (int n = 1; n <= 24; ++n) {
    DWORD size = 0;
    auto bytes = LoadResourceCopy(cf::render::RendererModuleWithTextures(), 4499 + n, cf::render::kResourceBitmap, &size);
    ASSERT_TRUE(bytes) << "texture " << n;
    gdi::DibView dib;
    ASSERT_TRUE(gdi::ParsePackedDib(std::span<const uint8_t>(bytes.get(), size), dib));
    EXPECT_EQ(dib.header.biWidth, 128);
    EXPECT_EQ(dib.header.biBitCount, 8);
    EXPECT_EQ(dib.colors.size(), 256u);
  }
}

struct GrayCase {
  int code;
  int dpi, zoom;
  int bitmap;  // the resource it draws
};

TEST(CellFills, EachGrayPatternPaintsItsBitmapsGridFromTheBrushOrigin) {
  const GrayCase cases[] = {
      {2, 96, 100, 4301}, {3, 96, 100, 4300}, {4, 96, 100, 4302}, {17, 96, 100, 4303}, {18, 96, 100, 4304},
      {9, 96, 100, 4308},
      // From an effective 300 dpi the next lighter gray.
      {2, 96, 313, 4302}, {2, 96, 312, 4301}, {2, 600, 100, 4302}, {3, 600, 100, 4301}, {18, 600, 100, 4305},
  };
  for (const GrayCase& c : cases) {
    Canvas canvas(64, 48, c.dpi, c.zoom);
    const RECT cell{5, 3, 45, 40};
    FillCellPattern(canvas.context, cell, c.code, kInk, kGround, true);
    PatternBits bits(c.bitmap);
    ASSERT_TRUE(bits.Ok());
    Pixels p = canvas.Read();
    // Window origin (0, 0): the brush origin is (7, 7).
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool inside = x >= cell.left && x < cell.right && y >= cell.top && y < cell.bottom;
        const COLORREF want = !inside ? kWhite : bits.Ink(Mod(x - 7, 8), Mod(y - 7, 8)) ? kInk : kGround;
        wrong += p.At(x, y) != want;
      }
    EXPECT_EQ(wrong, 0) << "code " << c.code << " at " << c.dpi << " dpi, zoom " << c.zoom;
    // The border pass adds nothing to a gray.
    FillCellPattern(canvas.context, cell, c.code, kInk, kGround, false);
    EXPECT_EQ(canvas.Read().CountOf(kInk), p.CountOf(kInk));
  }
}

TEST(CellFills, DarkGridGrowsWithTheResolutionOnATileGrid) {
  // Scale (D / 96 + 1) / 2: 1 below 288, 2 from 288 to 479, 3 at 600.
  struct Case {
    int dpi, zoom, scale;
  } cases[] = {{96, 100, 1}, {96, 299, 1}, {96, 300, 2}, {96, 499, 2}, {600, 100, 3}};
  PatternBits bits(4308);
  for (const Case& c : cases) {
    Canvas canvas(100, 80, c.dpi, c.zoom);
    const RECT cell{7, 5, 90, 70};
    FillCellPattern(canvas.context, cell, 9, kInk, kGround, true);
    Pixels p = canvas.Read();
    int wrong = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x) {
        // A brush when not enlarged (origin 7), else tiles on multiples of 8 x scale.
        const bool ink = c.scale == 1 ? bits.Ink(Mod(x - 7, 8), Mod(y - 7, 8))
                                      : bits.Ink(Mod(x, 8 * c.scale) / c.scale, Mod(y, 8 * c.scale) / c.scale);
        wrong += p.At(x, y) != (ink ? kInk : kGround);
      }
    EXPECT_EQ(wrong, 0) << c.dpi << " dpi, zoom " << c.zoom;
    EXPECT_EQ(p.InkBox(), (PixelBox{7, 5, 89, 69}));
  }
}

TEST(CellFills, ThePatternStaysOnThePageAsTheWindowScrolls) {
  Canvas still(80, 60), scrolled(80, 60);
  const RECT cell{10, 10, 70, 55};
  FillCellPattern(still.context, cell, 2, kInk, kGround, true);
  scrolled.dc->SetWindowOrgEx(5, 3);
  FillCellPattern(scrolled.context, cell, 2, kInk, kGround, true);
  Pixels a = still.Read(), b = scrolled.Read();
  int wrong = 0;
  for (int y = 0; y < 57; ++y)
    for (int x = 0; x < 75; ++x) wrong += b.At(x, y) != a.At(x + 5, y + 3);
  EXPECT_EQ(wrong, 0);
  // Two neighbouring cells join seamlessly: one fill over both is the same.
  Canvas joined(80, 60), split(80, 60);
  FillCellPattern(joined.context, RECT{10, 10, 70, 55}, 3, kInk, kGround, true);
  FillCellPattern(split.context, RECT{10, 10, 37, 55}, 3, kInk, kGround, true);
  FillCellPattern(split.context, RECT{37, 10, 70, 55}, 3, kInk, kGround, true);
  Pixels j = joined.Read(), s = split.Read();
  EXPECT_EQ(Pixels::Differences(j, s), "");
}

TEST(CellFills, SolidAndEmptyFills) {
  Canvas c(40, 40);
  FillCellPattern(c.context, RECT{5, 5, 20, 15}, 1, kInk, kGround, true);
  EXPECT_EQ(c.Read().BoxOf(kGround), (PixelBox{5, 5, 19, 14}));
  EXPECT_EQ(c.Read().CountOf(kGround), 150);
  FillCellPattern(c.context, RECT{5, 5, 20, 15}, 1, kInk, kGround, false);
  EXPECT_EQ(c.Read().CountOf(kInk), 0);
  Canvas none(40, 40);
  FillCellPattern(none.context, RECT{5, 5, 20, 15}, 0, kInk, kGround, true);
  FillCellPattern(none.context, RECT{5, 5, 20, 15}, 0, kInk, kGround, false);
  EXPECT_EQ(none.Read().InkCount(), 0);
  // A code out of range is a solid ground and draws no lines.
  Canvas odd(40, 40);
  FillCellPattern(odd.context, RECT{5, 5, 20, 15}, 25, kInk, kGround, true);
  FillCellPattern(odd.context, RECT{5, 5, 20, 15}, 25, kInk, kGround, false);
  EXPECT_EQ(odd.Read().CountOf(kGround), 150);
  EXPECT_EQ(odd.Read().CountOf(kInk), 0);
}

// Which pixels of a cell are ink after both passes.
using InkRule = bool (*)(int x, int y);

struct HatchCase {
  int code;
  InkRule rule;  // 96 dpi, zoom 100: lines 2 apart (straight) or 3 apart (diagonal)
};

TEST(CellFills, HatchLinesLieOnTheDeviceGrid) {
  const HatchCase cases[] = {
      // Dark straight lines are one pixel wide (two rows, or two columns)
      // every 2: all ink, but the first column, since a vertical line's
      // width lies to its right.
      {5, [](int, int) { return true; }},
      {6, [](int x, int) { return x >= 12; }},
      {7, [](int x, int y) { return Mod(x - y, 3) == 0; }},
      {8, [](int x, int y) { return Mod(x + y, 3) == 2; }},
      {10, [](int x, int y) { return Mod(x - y, 3) == 0 || Mod(x + y, 3) == 2; }},
      {11, [](int, int y) { return y % 2 == 0; }},
      {12, [](int x, int) { return x % 2 == 0; }},
      {13, [](int x, int y) { return Mod(x - y, 3) == 0; }},
      {14, [](int x, int y) { return Mod(x + y, 3) == 2; }},
      {15, [](int x, int y) { return x % 2 == 0 || y % 2 == 0; }},
      {16, [](int x, int y) { return Mod(x - y, 3) == 0 || Mod(x + y, 3) == 2; }},
  };
  for (const HatchCase& c : cases) {
    Canvas canvas(60, 50);
    const RECT cell{11, 7, 47, 41};
    FillCellPattern(canvas.context, cell, c.code, kInk, kGround, true);
    FillCellPattern(canvas.context, cell, c.code, kInk, kGround, false);
    Pixels p = canvas.Read();
    int wrong = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x) wrong += p.At(x, y) != (c.rule(x, y) ? kInk : kGround);
    EXPECT_EQ(wrong, 0) << "code " << c.code;
  }
  // Lines are not clipped to the cell: a dark line on the top edge reaches
  // half its width above it.
  Canvas above(60, 50);
  FillCellPattern(above.context, RECT{10, 10, 40, 20}, 5, kInk, kGround, false);
  EXPECT_EQ(above.Read().BoxOf(kInk).top, 9);
  // A cell narrower than the spacing may get no line at all.
  Canvas narrow(60, 50);
  FillCellPattern(narrow.context, RECT{11, 10, 12, 40}, 12, kInk, kGround, false);
  EXPECT_EQ(narrow.Read().CountOf(kInk), 0);
  // Horizontal lines of two cells one above the other continue one grid.
  Canvas twice(60, 50), once(60, 50);
  FillCellPattern(twice.context, RECT{10, 5, 40, 22}, 11, kInk, kGround, false);
  FillCellPattern(twice.context, RECT{10, 22, 40, 45}, 11, kInk, kGround, false);
  FillCellPattern(once.context, RECT{10, 5, 40, 45}, 11, kInk, kGround, false);
  Pixels t = twice.Read(), o = once.Read();
  EXPECT_EQ(Pixels::Differences(t, o), "");
}

TEST(CellFills, APatternIsTiledWhereTheClipShowsIt) {
  Canvas c(64, 64);
  PatternObject pattern = CreateResourcePattern(c.context, 4401, 4, kInk, kGround);
  ASSERT_EQ(pattern.Type(), gdi::OBJ_BITMAP);
  EXPECT_EQ(pattern.bitmap->Width(), 32);
  c.dc->IntersectClipRect(8, 8, 40, 40);
  PaintPatternRect(c.context, pattern, RECT{0, 0, 64, 64}, 1, gdi::SRCCOPY);
  DeletePattern(pattern);
  Pixels p = c.Read();
  EXPECT_EQ(p.BoxWhere([](COLORREF v) { return v != kWhite; }), (PixelBox{8, 8, 39, 39}));
  PatternBits bits(4401);
  int wrong = 0;
  for (int y = 8; y < 40; ++y)
    for (int x = 8; x < 40; ++x) wrong += p.At(x, y) != (bits.Ink((x % 32) / 4, (y % 32) / 4) ? kInk : kGround);
  EXPECT_EQ(wrong, 0);
  // A missing resource makes nothing.
  EXPECT_FALSE(CreateResourcePattern(c.context, 4399, 1, kInk, kGround));
  EXPECT_FALSE(CreateResourcePattern(c.context, 4600, 1, kInk, kGround));
}

TEST(CellFills, EveryObjectMadeIsGivenBack) {
  const int64_t before = gdi::LiveGdiObjectCount();
  Canvas c(100, 100, 600);
  for (int code = 0; code <= 19; ++code) {
    FillCellPattern(c.context, RECT{10, 10, 90, 90}, code, kInk, kGround, true);
    FillCellPattern(c.context, RECT{10, 10, 90, 90}, code, kInk, kGround, false);
  }
  EXPECT_EQ(gdi::LiveGdiObjectCount(), before);
}

TEST(CellFills, AGoldenPictureOfTheEighteenPatterns) {
  Canvas c(190, 40);
  for (int code = 1; code <= 18; ++code) {
    const RECT cell{2 + (code - 1) % 9 * 21, code <= 9 ? 2 : 21, 2 + (code - 1) % 9 * 21 + 19, code <= 9 ? 19 : 38};
    FillCellPattern(c.context, cell, code, gdi::RGB(0, 0, 128), gdi::RGB(255, 255, 200), true);
    FillCellPattern(c.context, cell, code, gdi::RGB(0, 0, 128), gdi::RGB(255, 255, 200), false);
  }
  EXPECT_EQ(CompareWithGolden(*c.dc, "cell_patterns"), "");
}

}  // namespace
}  // namespace cf::test
