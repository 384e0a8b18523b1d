// The drawing context: which pixels fills, outlines and lines cover, the
// window, viewport and brush origins, clip regions intersected, replaced
// and restored, block transfers, text and its extents, recordings and
// their bounds, PDF documents.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/gdi/fonts.h"
#include "tests/platform/pixel_probe.h"
#include "tests/support/test_support.h"

namespace cf::gdi {
namespace {

using cf::test::PixelBox;
using cf::test::Pixels;

// Draws small known shapes, text and documents through a DeviceContext and checks exactly what
// comes out. Most tests make an in-memory image, select pens, brushes or fonts into it, draw, and
// then read the surface back through Pixels to compare colour boxes, counts or rows. Recordings
// are checked by their bounds and by playing them into an image, and PDF files by running pdfinfo
// and pdftotext on them. Expected values are worked out by hand from half-open rectangles, while
// the boxes read back have inclusive edges, so a right edge of 7 shows up as pixel 6.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A failed creation is reported here but the null pointer is still returned, because the fatal
// ASSERT macros cannot be used in a function that returns a value. The default size matters: the
// clip table counts 40 x 40 = 1600 pixels.
std::unique_ptr<DeviceContext> Image(int w = 40, int h = 40) {
  auto dc = DeviceContext::CreateImage(w, h);
  EXPECT_TRUE(dc);
  return dc;
}

// All four edges are pixels that belong to the box, unlike a RECT, whose right and bottom lie just
// outside. RECT{2, 3, 7, 9} therefore corresponds to Box(2, 3, 6, 8).
PixelBox Box(LONG l, LONG t, LONG r, LONG b) { return PixelBox{l, t, r, b}; }

// A field of pdfinfo's answer.
std::string InfoField(const std::string& info, const std::string& name) {
  // The colon is part of the search, so a name matches only where it directly precedes one. The
  // first match wins, and a missing field gives an empty string.
  const size_t at = info.find(name + ":");
  if (at == std::string::npos) return {};
  // Skips the padding that lines the values up: "Pages:     2" followed by a newline gives "2". On
  // a last line without a newline the length is cut to the end of the text.
  const size_t start = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(start, info.find('\n', start) - start);
}

// Three ways of covering the same area must agree to the pixel: a direct fill, a rectangle without
// outline and a polygon. The width is 7 - 2 = 5 and the height 9 - 3 = 6, so 30 pixels.
TEST(DrawingContext, ARectangleCoversItsLeftAndTopEdgesAndStopsBeforeItsRightAndBottomOnes) {
  auto dc = Image();
  dc->FillRect(RECT{2, 3, 7, 9}, CreateSolidBrush(kRed));
  Pixels p(*dc);
  EXPECT_EQ(p.BoxOf(kRed), Box(2, 3, 6, 8));
  EXPECT_EQ(p.CountOf(kRed), 5 * 6);
  // A rectangle with the null pen covers the same, and so does the polygon
  // of its corners.
  auto a = Image(), b = Image();
  // The stock object comes back as a general handle, and the cast picks the SelectObject overload
  // for pens. With no outline, the brush alone decides which pixels are covered.
  a->SelectObject(std::static_pointer_cast<const Pen>(GetStockObject(NULL_PEN)));
  a->SelectObject(CreateSolidBrush(kRed));
  a->Rectangle(2, 3, 7, 9);
  EXPECT_EQ(Pixels(*a).BoxOf(kRed), Box(2, 3, 6, 8));
  EXPECT_EQ(Pixels(*a).CountOf(kRed), 30);
  b->SelectObject(std::static_pointer_cast<const Pen>(GetStockObject(NULL_PEN)));
  b->SelectObject(CreateSolidBrush(kRed));
  // The corners are given at 7 and 9, the excluded edges, not at the last covered pixels 6 and 8.
  const POINT corners[] = {{2, 3}, {7, 3}, {7, 9}, {2, 9}};
  b->Polygon(corners, 4);
  EXPECT_EQ(Pixels(*b).BoxOf(kRed), Box(2, 3, 6, 8));
  EXPECT_EQ(Pixels(*b).CountOf(kRed), 30);
}

// The outline is taken out of the rectangle's own area rather than added around it, so the outer
// size stays the same whatever the pen.
TEST(DrawingContext, AOnePixelPenFramesARectangleInsideIt) {
  auto dc = Image();
  dc->SelectObject(CreatePen(PS_SOLID, 1, kBlue));
  dc->SelectObject(CreateSolidBrush(kRed));
  dc->Rectangle(2, 2, 8, 6);
  Pixels p(*dc);
  EXPECT_EQ(p.BoxOf(kBlue), Box(2, 2, 7, 5));
  EXPECT_EQ(p.BoxOf(kRed), Box(3, 3, 6, 4));
  // The rectangle covers 6 x 4 = 24 pixels and the brush keeps the inner 4 x 2 = 8, which leaves
  // 16 for the frame.
  EXPECT_EQ(p.CountOf(kBlue), 6 * 4 - 4 * 2);
  // An inside-frame pen of 3 keeps its width inside too.
  auto wide = Image();
  // Three pixels go on each side of the 10 x 10 square, so the brush is left with columns and rows
  // 3 to 6.
  wide->SelectObject(CreatePen(PS_INSIDEFRAME, 3, kBlue));
  wide->SelectObject(CreateSolidBrush(kRed));
  wide->Rectangle(0, 0, 10, 10);
  EXPECT_EQ(Pixels(*wide).BoxOf(kBlue), Box(0, 0, 9, 9));
  EXPECT_EQ(Pixels(*wide).BoxOf(kRed), Box(3, 3, 6, 6));
}

// The pixels may be listed in any order, since the test sorts them before comparing.
struct LineCase {
  POINT from, to;
  std::vector<POINT> pixels;
};

// A line inks its start and leaves out its end, so direction matters: from (1, 1) to (6, 1) it
// covers x 1 to 5, and the other way x 2 to 6. A line of no length inks nothing.
TEST(DrawingContext, AOnePixelLineStopsBeforeItsLastPoint) {
  // The sloped case rises 2 over 6 columns, and each column takes the nearest row: x = 2 is at
  // 0.67 and goes to row 1, x = 4 at 1.33 stays there, x = 5 at 1.67 goes to row 2.
  const LineCase cases[] = {
      {{1, 1}, {6, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
      {{6, 1}, {1, 1}, {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}}},
      {{1, 1}, {1, 4}, {{1, 1}, {1, 2}, {1, 3}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
      {{0, 0}, {6, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
      {{2, 2}, {2, 2}, {}},
  };
  for (const LineCase& c : cases) {
    auto dc = Image(8, 8);
    // A pen of width 0 still draws a line one pixel wide.
    dc->SelectObject(CreatePen(PS_SOLID, 0, kBlue));
    dc->MoveToEx(c.from.x, c.from.y);
    dc->LineTo(c.to.x, c.to.y);
    Pixels p(*dc);
    // The whole image is scanned, so a stray pixel anywhere fails the case as surely as a missing
    // one.
    std::vector<POINT> got;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (p.At(x, y) == kBlue) got.push_back(POINT{x, y});
    std::vector<POINT> want = c.pixels;
    // Sorts by row and then by column, the order in which the scan above collects its pixels.
    // Without it the lines drawn right to left would not match.
    std::sort(want.begin(), want.end(), [](POINT a, POINT b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    EXPECT_EQ(got, want) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
  }
  // A polyline's segments meet without a gap; the pen's last point is left.
  auto dc = Image(8, 8);
  dc->SelectObject(CreatePen(PS_SOLID, 1, kBlue));
  // The first segment inks x 1 to 4 and stops before the corner; the second starts at the corner
  // (5, 1) and inks y 1 to 4, so only (5, 5) stays blank.
  const POINT l[] = {{1, 1}, {5, 1}, {5, 5}};
  dc->Polyline(l, 3);
  Pixels p(*dc);
  // The string has one character per pixel, '#' where the colour matches. Row takes y and then the
  // first and last x; Column takes x and then the first and last y.
  EXPECT_EQ(p.Row(1, 0, 7, kBlue), ".#####..");
  EXPECT_EQ(p.Column(5, 0, 7, kBlue), ".####...");
  // A dotted pen inks every other pixel.
  auto dotted = Image(12, 2);
  dotted->SelectObject(CreatePen(PS_DOT, 0, kBlue));
  dotted->MoveToEx(0, 0);
  // The line covers x 0 to 9 and the dots fall on the even ones, so the last ink is at 8.
  dotted->LineTo(10, 0);
  EXPECT_EQ(Pixels(*dotted).Row(0, 0, 11, kBlue), "#.#.#.#.#...");
}

// A device point is the logical point less the window origin plus the viewport origin: (12, 25) -
// (10, 20) + (3, 4) = (5, 9). DPtoLP undoes this, and both calls convert the array in place.
TEST(DrawingContext, OriginsMoveLogicalUnitsOnTheDevice) {
  auto dc = Image();
  // Starts with values that no origin here has, so that the zeros checked below must have been
  // written by the call.
  POINT old{-1, -1};
  dc->SetWindowOrgEx(10, 20, &old);
  EXPECT_EQ(old, (POINT{0, 0}));
  dc->SetViewportOrgEx(3, 4);
  POINT pt[] = {{10, 20}, {12, 25}};
  dc->LPtoDP(pt, 2);
  EXPECT_EQ(pt[0], (POINT{3, 4}));
  EXPECT_EQ(pt[1], (POINT{5, 9}));
  dc->DPtoLP(pt, 2);
  EXPECT_EQ(pt[0], (POINT{10, 20}));
  // Drawing goes through the same mapping: the 2 x 2 logical square at (10, 20) lands on device
  // pixels 3 to 4 across and 4 to 5 down.
  dc->FillRect(RECT{10, 20, 12, 22}, CreateSolidBrush(kRed));
  EXPECT_EQ(Pixels(*dc).BoxOf(kRed), Box(3, 4, 4, 5));
  POINT w, v;
  dc->GetWindowOrgEx(&w);
  dc->GetViewportOrgEx(&v);
  EXPECT_EQ(w, (POINT{10, 20}));
  EXPECT_EQ(v, (POINT{3, 4}));
  // Only the text mapping mode is drawn.
  EXPECT_EQ(dc->SetMapMode(8), 0);
  // A refused mode leaves the current one in place.
  EXPECT_EQ(dc->GetMapMode(), MM_TEXT);
}

// One step of the clip table: what is done, then the clip box and kind
// and the pixels a fill of the whole image paints.
struct ClipCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
  // comes in through the context.
  void (*apply)(DeviceContext&);
  int kind;
  // Right and bottom are excluded here, while in the painted box below they are included, so the
  // same clip reads 20 in one and 19 in the other.
  RECT box;          // logical
  PixelBox painted;  // device
  // Tells shapes apart that share a box: the triangle of side 20 has the box of a square but only
  // 210 pixels.
  int64_t count;
};

// A band 10 high clipped, then the path of a right triangle with sides of
// 20 put with the mode.
void ClipToTriangleOverBand(DeviceContext& dc, int mode) {
  dc.SelectClipRgn(CreateRectRgn(0, 0, 40, 10));
  // Between BeginPath and EndPath the polygon is recorded as an outline and not drawn. Only a
  // finished path can then be made into a clip.
  dc.BeginPath();
  const POINT t[] = {{0, 0}, {20, 0}, {0, 20}};
  dc.Polygon(t, 3);
  dc.EndPath();
  // Row y of the triangle holds 20 - y pixels. Replacing the clip gives 20 + 19 + ... + 1 = 210;
  // intersecting with the band keeps the first ten rows, 20 + ... + 11 = 155.
  dc.SelectClipPath(mode);
}

// Each case changes the clip of a fresh image, then the reported clip box and kind are compared
// with what a fill of the whole image really paints. The two must agree, since callers use the box
// to decide what to draw.
TEST(DrawingContext, ClipRegionsIntersectReplaceAndComeBack) {
  const ClipCase cases[] = {
      {"none", [](DeviceContext&) {}, SIMPLEREGION, {0, 0, 40, 40}, {0, 0, 39, 39}, 1600},
      {"rectangle", [](DeviceContext& dc) { dc.SelectClipRgn(CreateRectRgn(5, 5, 20, 15)); }, SIMPLEREGION,
       {5, 5, 20, 15}, {5, 5, 19, 14}, 150},
      {"intersected",
       [](DeviceContext& dc) {
         dc.SelectClipRgn(CreateRectRgn(5, 5, 20, 15));
         // The overlap runs from the larger left and top to the smaller right and bottom: (10, 5)
         // to (20, 10), or 10 x 5 = 50 pixels.
         dc.ExtSelectClipRgn(CreateRectRgn(10, 0, 30, 10), RGN_AND);
       },
       SIMPLEREGION, {10, 5, 20, 10}, {10, 5, 19, 9}, 50},
      {"replaced",
       [](DeviceContext& dc) {
         dc.SelectClipRgn(CreateRectRgn(5, 5, 20, 15));
         // RGN_COPY drops the earlier region; an intersection would be empty here, because the two
         // do not touch.
         dc.ExtSelectClipRgn(CreateRectRgn(30, 30, 35, 32), RGN_COPY);
       },
       SIMPLEREGION, {30, 30, 35, 32}, {30, 30, 34, 31}, 10},
      {"removed",
       [](DeviceContext& dc) {
         dc.SelectClipRgn(CreateRectRgn(5, 5, 20, 15));
         // A null region removes the clip altogether, which is different from an empty region that
         // lets nothing through.
         dc.SelectClipRgn(nullptr);
       },
       SIMPLEREGION, {0, 0, 40, 40}, {0, 0, 39, 39}, 1600},
      {"disjoint",
       [](DeviceContext& dc) {
         dc.SelectClipRgn(CreateRectRgn(0, 0, 5, 5));
         // Nothing is common to both, so the kind is NULLREGION and the box has no width or
         // height. The empty PixelBox in the table stands for no painted pixel.
         dc.IntersectClipRect(10, 10, 20, 20);
       },
       NULLREGION, {10, 10, 10, 10}, {}, 0},
      {"restored",
       [](DeviceContext& dc) {
         dc.SelectClipRgn(CreateRectRgn(5, 5, 20, 15));
         // SaveDC returns the level to hand back to RestoreDC. The clip set in between must be
         // lost with it.
         const int level = dc.SaveDC();
         dc.SelectClipRgn(CreateRectRgn(0, 0, 2, 2));
         dc.RestoreDC(level);
       },
       SIMPLEREGION, {5, 5, 20, 15}, {5, 5, 19, 14}, 150},
      {"restored to none",
       [](DeviceContext& dc) {
         dc.SaveDC();
         dc.IntersectClipRect(0, 0, 2, 2);
         // -1 names the latest saved state. That state had no clip, so restoring has to remove the
         // one added since.
         dc.RestoreDC(-1);
       },
       SIMPLEREGION, {0, 0, 40, 40}, {0, 0, 39, 39}, 1600},
      {"path intersected", [](DeviceContext& dc) { ClipToTriangleOverBand(dc, RGN_AND); }, COMPLEXREGION,
       {0, 0, 20, 10}, {0, 0, 19, 9}, 155},
      {"path replacing", [](DeviceContext& dc) { ClipToTriangleOverBand(dc, RGN_COPY); }, COMPLEXREGION,
       {0, 0, 20, 20}, {0, 0, 19, 19}, 210},
      {"region in device units under a window origin",
       [](DeviceContext& dc) {
         // Regions are in device units and ignore the origin, while IntersectClipRect and
         // GetClipBox use logical ones. Device (5, 5, 20, 15) cut at x = 10 leaves 10 x 10 pixels,
         // reported with 100 added to each coordinate.
         dc.SetWindowOrgEx(100, 100);
         dc.SelectClipRgn(CreateRectRgn(5, 5, 20, 15));
         dc.IntersectClipRect(110, 100, 200, 200);  // logical: device (10, 0) on
       },
       SIMPLEREGION, {110, 105, 120, 115}, {10, 5, 19, 14}, 100},
  };
  for (const ClipCase& c : cases) {
    auto dc = Image();
    c.apply(*dc);
    RECT box;
    EXPECT_EQ(dc->GetClipBox(&box), c.kind) << c.name;
    EXPECT_EQ(box.left, c.box.left) << c.name;
    EXPECT_EQ(box.top, c.box.top) << c.name;
    EXPECT_EQ(box.right, c.box.right) << c.name;
    EXPECT_EQ(box.bottom, c.box.bottom) << c.name;
    POINT w;
    dc->GetWindowOrgEx(&w);
    // The rectangle is built around the window origin so that it covers the whole image in device
    // units even in the case that moves the origin.
    dc->FillRect(RECT{w.x - 100, w.y - 100, w.x + 100, w.y + 100}, CreateSolidBrush(kRed));
    Pixels p(*dc);
    EXPECT_EQ(p.BoxOf(kRed), c.painted) << c.name;
    EXPECT_EQ(p.CountOf(kRed), c.count) << c.name;
  }
}

// One image fills the polygon directly, the other fills everything through the polygon as a clip
// path, and the two must not differ in a single pixel.
TEST(DrawingContext, AClipPathCutsAFillAsThePolygonWouldCoverIt) {
  // The pixels a clip path lets through are those the polygon itself covers.
  const POINT shape[] = {{3, 1}, {30, 8}, {12, 33}, {1, 20}};
  auto filled = Image(), clipped = Image();
  filled->SelectObject(std::static_pointer_cast<const Pen>(GetStockObject(NULL_PEN)));
  filled->SelectObject(CreateSolidBrush(kRed));
  filled->Polygon(shape, 4);
  clipped->BeginPath();
  clipped->Polygon(shape, 4);
  clipped->EndPath();
  // Recording the path does not clip by itself: GetClipRgn answers 0 until SelectClipPath has run,
  // and 1 afterwards.
  EXPECT_EQ(clipped->GetClipRgn(), 0);
  clipped->SelectClipPath(RGN_AND);
  EXPECT_EQ(clipped->GetClipRgn(), 1);
  clipped->FillRect(RECT{0, 0, 40, 40}, CreateSolidBrush(kRed));
  Pixels a(*filled), b(*clipped);
  // Two blank images would also be equal, so this first makes sure that something was drawn. The
  // polygon's area is 518.
  EXPECT_GT(a.CountOf(kRed), 300);
  EXPECT_EQ(Pixels::Differences(a, b), "");
  // Drawing while a path is open records instead of drawing.
  auto dc = Image();
  dc->BeginPath();
  dc->Rectangle(0, 0, 10, 10);
  dc->EndPath();
  EXPECT_EQ(Pixels(*dc).InkCount(), 0);
  // The brush is selected after the path was recorded, which shows that FillPath paints with the
  // brush current at the time of the fill.
  dc->SelectObject(CreateSolidBrush(kBlue));
  dc->FillPath();
  EXPECT_EQ(Pixels(*dc).BoxOf(kBlue), Box(0, 0, 9, 9));
}

// The clip covers pixels 10 to 19. A rectangle starting at 20, or one ending at 10, only touches
// its edge and shares no pixel with it.
TEST(DrawingContext, RectVisibleAnswersForTheClipBox) {
  auto dc = Image();
  dc->SelectClipRgn(CreateRectRgn(10, 10, 20, 20));
  EXPECT_TRUE(dc->RectVisible(RECT{15, 15, 30, 30}));
  EXPECT_FALSE(dc->RectVisible(RECT{20, 10, 30, 30}));
  EXPECT_FALSE(dc->RectVisible(RECT{0, 0, 10, 40}));
}

TEST(DrawingContext, PatternAndHatchBrushesStartAtTheBrushOrigin) {
  // A 2 x 2 checker tile: its pixel (0, 0) is ink.
  HBITMAP tile = CreateBitmap(2, 2);
  // The image that the memory context is made from is gone at the end of this statement; the
  // context goes on being used without it.
  auto memory = Image()->CreateCompatibleDC();
  memory->SelectObject(tile);
  // Gives all four pixels a known colour before the two red ones are set on the diagonal.
  memory->FillRect(RECT{0, 0, 2, 2}, CreateSolidBrush(0xFFFFFF));
  memory->SetPixel(0, 0, kRed);
  memory->SetPixel(1, 1, kRed);
  const HBRUSH brush = CreatePatternBrush(tile);
  for (int origin = 0; origin < 2; ++origin) {
    auto dc = Image(8, 8);
    // Moving the origin by one shifts the tile, so the ink expected at (0, 0) is found at (1, 0).
    // The count stays at 64 / 2 = 32 either way.
    dc->SetBrushOrgEx(origin, 0);
    dc->FillRect(RECT{0, 0, 8, 8}, brush);
    Pixels p(*dc);
    EXPECT_EQ(p.At(origin, 0), kRed) << origin;
    EXPECT_EQ(p.At(origin + 1, 0), 0xFFFFFFu) << origin;
    EXPECT_EQ(p.CountOf(kRed), 32) << origin;
  }
  // A hatch draws its lines in its colour over the background colour, or
  // over what is there when the background is transparent.
  auto dc = Image(16, 16);
  dc->FillRect(RECT{0, 0, 16, 16}, CreateSolidBrush(kBlue));
  dc->SetBkMode(TRANSPARENT);
  dc->FillRect(RECT{0, 0, 16, 16}, CreateHatchBrush(HS_CROSS, kRed));
  Pixels p(*dc);
  // The lines repeat every 8 pixels, so 16 x 16 holds two across and two down. They make 32 + 32
  // pixels less the 4 crossings counted twice, 60 in all; the other 196 keep the blue beneath.
  EXPECT_EQ(p.CountOf(kRed), 16 * 2 + 16 * 2 - 4);
  EXPECT_EQ(p.CountOf(kBlue), 256 - 60);
  EXPECT_EQ(CreateHatchBrush(9, kRed), nullptr);
}

// The source has a red 2 x 2 corner on white, which makes both the position and the scale of a
// copy easy to read.
TEST(DrawingContext, BlockTransfersCopyAndStretchPixels) {
  auto source = Image(4, 4);
  source->FillRect(RECT{0, 0, 2, 2}, CreateSolidBrush(kRed));
  auto dc = Image(20, 20);
  ASSERT_TRUE(dc->BitBlt(5, 6, 4, 4, source.get(), 0, 0, SRCCOPY));
  EXPECT_EQ(Pixels(*dc).BoxOf(kRed), Box(5, 6, 6, 7));
  // The rest of the source is white like the target, so only the 4 red pixels are missing from the
  // 400.
  EXPECT_EQ(Pixels(*dc).CountOf(0xFFFFFF), 400 - 4);
  auto stretched = Image(20, 20);
  // From 4 to 12 is a factor of 3, so the red corner grows from 2 x 2 to 6 x 6 = 36 pixels.
  ASSERT_TRUE(stretched->StretchBlt(0, 0, 12, 12, source.get(), 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(Pixels(*stretched).BoxOf(kRed), Box(0, 0, 5, 5));
  EXPECT_EQ(Pixels(*stretched).CountOf(kRed), 36);
  // A memory context draws into its bitmap.
  auto memory = dc->CreateCompatibleDC();
  HBITMAP bitmap = CreateBitmap(3, 3);
  EXPECT_TRUE(memory->SelectObject(bitmap));
  memory->FillRect(RECT{0, 0, 3, 3}, CreateSolidBrush(kBlue));
  // Read through the bitmap itself, not the context, to show that both refer to the same pixels.
  EXPECT_EQ(bitmap->GetPixel(2, 2), kBlue);
  EXPECT_EQ(memory->GetDeviceCaps(HORZRES), 3);
  EXPECT_FALSE(dc->BitBlt(0, 0, 1, 1, source.get(), 0, 0, 0x00EE0086));  // not a copy
}

TEST(DrawingContext, DibsAreDrawnTheWayUpTheirHeaderSays) {
  // A 2 x 2 bottom-up bitmap of 1 bit per pixel: its first stored row is
  // the bottom one.
  BITMAPINFOHEADER h;
  h.biWidth = 2;
  h.biHeight = 2;
  h.biBitCount = 1;
  const RGBQUAD colors[2] = {{0, 0, 255, 0}, {255, 255, 255, 0}};  // red, white
  // Rows are padded to four bytes and pixels are taken from the high bit down. 0x80 gives the
  // indices 1, 0, which are white and red; 0x40 gives 0, 1.
  const uint8_t bits[8] = {0x80, 0, 0, 0, 0x40, 0, 0, 0};         // bottom: white red; top: red white
  DibView dib{h, colors, bits};
  auto dc = Image(4, 4);
  // The answer is the number of rows drawn, not a plain success flag.
  EXPECT_EQ(dc->StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, dib, DIB_RGB_COLORS, SRCCOPY), 2);
  Pixels p(*dc);
  // The top left pixel comes from the second stored row, as a positive height means bottom-up.
  EXPECT_EQ(p.At(0, 0), kRed);
  EXPECT_EQ(p.At(1, 0), 0xFFFFFFu);
  EXPECT_EQ(p.At(0, 1), 0xFFFFFFu);
  EXPECT_EQ(p.At(1, 1), kRed);
  // Packed DIBs are read with their sizes checked.
  std::vector<uint8_t> packed(40 + 8 + 8, 0);
  // The 56 bytes are a 40-byte header, two palette entries of 4 bytes and two padded rows of 4.
  // The fields set are header size, width, height, planes and bit count, little-endian, so one
  // byte is enough for each.
  packed[0] = 40;
  packed[4] = 2;
  packed[8] = 2;
  packed[12] = 1;
  packed[14] = 1;
  DibView read;
  EXPECT_TRUE(ParsePackedDib(packed, read));
  // No colour count is given in the header, so two entries follow from the depth of 1 bit.
  EXPECT_EQ(read.colors.size(), 2u);
  EXPECT_EQ(read.bits.size(), 8u);
  // Leaves 7 of the 8 pixel bytes that the header calls for, and both the parser and the brush
  // made from the data must refuse it.
  packed.pop_back();
  EXPECT_FALSE(ParsePackedDib(packed, read));  // one row short
  EXPECT_EQ(CreateDIBPatternBrushPt(packed, DIB_RGB_COLORS), nullptr);
}

// Bounds are inclusive pixel edges: one pixel has left equal to right, and an empty recording is
// told by right - left + 1 being 0.
TEST(DrawingContext, RecordingsMeasureThePixelsTheyInk) {
  auto empty = DeviceContext::CreateRecording(96, 96);
  std::shared_ptr<const Metafile> none = empty->CloseRecording();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->IsEmpty());
  EXPECT_EQ(none->GetBounds().right - none->GetBounds().left + 1, 0);

  auto one = DeviceContext::CreateRecording(96, 96);
  one->SetPixel(5, 7, 0);
  auto pixel = one->CloseRecording();
  EXPECT_EQ(pixel->GetBounds().left, 5);
  EXPECT_EQ(pixel->GetBounds().top, 7);
  EXPECT_EQ(pixel->GetBounds().right, 5);
  EXPECT_EQ(pixel->GetBounds().bottom, 7);

  auto shapes = DeviceContext::CreateRecording(600, 600);
  EXPECT_EQ(shapes->GetDeviceCaps(TECHNOLOGY), DT_METAFILE);
  // The part left of zero counts too, as the bounds are not cut at the origin. Together with the
  // line at x = 100 they run from -20 to 100.
  shapes->FillRect(RECT{-20, 3, 7, 9}, CreateSolidBrush(kRed));
  shapes->SelectObject(CreatePen(PS_SOLID, 0, kBlue));
  shapes->MoveToEx(100, 50);
  shapes->LineTo(100, 80);  // ends before its last point
  auto both = shapes->CloseRecording();
  EXPECT_EQ(both->GetBounds().left, -20);
  EXPECT_EQ(both->GetBounds().top, 3);
  EXPECT_EQ(both->GetBounds().right, 100);
  EXPECT_EQ(both->GetBounds().bottom, 79);
  // Closed, it draws no more.
  EXPECT_EQ(shapes->CloseRecording(), nullptr);

  // Played into a rectangle the size of its bounds, a recording gives back
  // its pixels there.
  auto square = DeviceContext::CreateRecording(96, 96);
  // Inks x 10 to 13 and y 10 to 11, so the bounds are 4 x 2. The target below has that size, and
  // the 8 pixels come back unscaled, moved to the corner.
  square->FillRect(RECT{10, 10, 14, 12}, CreateSolidBrush(kRed));
  auto picture = square->CloseRecording();
  auto dc = Image();
  dc->PlayMetafile(*picture, RECT{0, 0, 4, 2});
  EXPECT_EQ(Pixels(*dc).BoxOf(kRed), Box(0, 0, 3, 1));
  EXPECT_EQ(Pixels(*dc).CountOf(kRed), 8);
}

// Measured sizes and drawn ink are checked against each other, with limits instead of exact pixels
// where the shapes of the glyphs decide.
TEST(DrawingContext, TextIsMeasuredAndDrawnInTheSelectedFont) {
  LOGFONT lf;
  ASSERT_EQ(FindFont(nullptr, "Arial", lf), 1);
  // A negative height asks for an em of 20 pixels; the cell, ascent plus descent, comes out
  // taller.
  lf.lfHeight = -20;
  HFONT font = CreateFontIndirect(lf);
  ASSERT_TRUE(font);
  auto dc = Image(200, 60);
  dc->SelectObject(font);
  SIZE size;
  ASSERT_TRUE(dc->GetTextExtentPoint32(u"Hello", &size));
  EXPECT_EQ(size.cx, dc->MeasureTextWidth("Arial", 20, u"Hello"));
  TEXTMETRIC tm;
  ASSERT_TRUE(dc->GetTextMetrics(&tm));
  EXPECT_EQ(size.cy, tm.tmHeight);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GT(tm.tmHeight, 20);  // the cell is taller than the em
  EXPECT_LT(tm.tmHeight, 26);
  dc->SetTextColor(kBlue);
  dc->SetBkMode(TRANSPARENT);
  dc->TextOut(10, 5, u"Hello");
  const PixelBox ink = Pixels(*dc).BoxOf(kBlue);
  ASSERT_FALSE(ink.Empty());
  // The ink lies in the character cell; capitals reach about the ascent.
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + size.cx);
  EXPECT_GE(ink.top, 5);
  // "Hello" has no letter reaching below the baseline, so its ink ends by the ascent. The next
  // check wants the capital to stand at least about 12 pixels above it.
  EXPECT_LE(ink.bottom, 5 + tm.tmAscent);
  EXPECT_LE(ink.top - 5, tm.tmAscent - 12);
  // Clipped to a rectangle, nothing leaves it.
  auto clipped = Image(200, 60);
  clipped->SelectObject(font);
  clipped->SetTextColor(kBlue);
  clipped->SetBkMode(TRANSPARENT);
  // Ends halfway through the text, so the clip has something to cut. Its right edge is excluded,
  // hence the strict comparison below.
  const RECT half{0, 0, 10 + size.cx / 2, 60};
  clipped->ExtTextOut(10, 5, ETO_CLIPPED, &half, u"Hello");
  const PixelBox cut = Pixels(*clipped).BoxOf(kBlue);
  EXPECT_LT(cut.right, half.right);
  EXPECT_EQ(cut.left, ink.left);
  // Opaque text fills its cell with the background colour.
  auto opaque = Image(200, 60);
  opaque->SelectObject(font);
  opaque->SetBkColor(kRed);
  // The background mode is not set here, so this also checks that a new context starts out opaque.
  opaque->TextOut(10, 5, u"Hello");
  EXPECT_EQ(Pixels(*opaque).BoxOf(kRed), Box(10, 5, 10 + size.cx - 1, 5 + size.cy - 1));
}

TEST(DrawingContext, ClippedTextKeepsEveryGlyphInsideAndLosesNothingThatFits) {
  // Italic glyphs reach beyond their advances: clipped to the advance box
  // itself, nothing may show outside it.
  LOGFONT lf;
  FindFont(nullptr, "Times New Roman", lf);
  lf.lfHeight = -40;
  lf.lfItalic = 1;
  HFONT font = CreateFontIndirect(lf);
  auto dc = Image(200, 80);
  dc->SelectObject(font);
  dc->SetBkMode(TRANSPARENT);
  SIZE size;
  dc->GetTextExtentPoint32(u"fff", &size);
  // The box is exactly the measured advance, so any overhang of the slanted letters falls outside
  // it.
  const RECT box{20, 10, 20 + size.cx, 10 + size.cy};
  dc->ExtTextOut(20, 10, ETO_CLIPPED, &box, u"fff");
  const PixelBox ink = Pixels(*dc).BoxOf(0);
  ASSERT_FALSE(ink.Empty());
  EXPECT_GE(ink.left, box.left);
  EXPECT_LT(ink.right, box.right);
  // Unclipped, the italic reaches out of it.
  auto free = Image(200, 80);
  free->SelectObject(font);
  free->SetBkMode(TRANSPARENT);
  free->TextOut(20, 10, u"fff");
  const PixelBox whole = Pixels(*free).BoxOf(0);
  // An overhang on either side will do. Without this check the clipped case could pass with glyphs
  // that never reach the edge.
  EXPECT_TRUE(whole.left < box.left || whole.right >= box.right);
  // A rectangle with room around the text changes nothing.
  auto roomy = Image(200, 80);
  roomy->SelectObject(font);
  roomy->SetBkMode(TRANSPARENT);
  const RECT wide{0, 0, 200, 80};
  roomy->ExtTextOut(20, 10, ETO_CLIPPED, &wide, u"fff");
  // An empty string means that the images are equal, so clipping to the whole image must not
  // change how the text is drawn.
  EXPECT_EQ(Pixels::Differences(Pixels(*roomy), Pixels(*free)), "");
}

// The angle is in tenths of a degree, 900 being a quarter turn. The cell turns about (10, 100):
// its length then runs up from y = 100 and its height extends right from x = 10.
TEST(DrawingContext, EscapementTurnsTextAboutItsReferencePoint) {
  LOGFONT lf;
  ASSERT_EQ(FindFont(nullptr, "Arial", lf), 1);
  lf.lfHeight = -20;
  lf.lfEscapement = 900;  // counterclockwise: the text runs upward
  auto dc = Image(80, 120);
  dc->SelectObject(CreateFontIndirect(lf));
  dc->SetTextColor(kBlue);
  dc->SetBkMode(TRANSPARENT);
  dc->TextOut(10, 100, u"Hello");
  SIZE size;
  dc->GetTextExtentPoint32(u"Hello", &size);
  const PixelBox ink = Pixels(*dc).BoxOf(kBlue);
  EXPECT_LE(ink.bottom, 100);
  // The extent is still measured along the text, so its cx limits the upward reach here and its cy
  // the sideways one.
  EXPECT_GE(ink.top, 100 - size.cx);
  EXPECT_GT(ink.Height(), ink.Width());
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + size.cy);
}

TEST(DrawingContext, FontsComeFromTheirFacesWithTheJapaneseCharacterSet) {
  LOGFONT lf;
  EXPECT_EQ(FindFont(nullptr, "Arial", lf), 1);
  EXPECT_EQ(lf.lfFaceName, "Arial");
  EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
  EXPECT_EQ(FindFont(nullptr, "ＭＳ Ｐゴシック", lf), 1);
  EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
  // An unknown face is no failure: the call still answers 1 and puts the fallback's name in the
  // record.
  EXPECT_EQ(FindFont(nullptr, "No Such Face 123", lf), 1);
  EXPECT_EQ(lf.lfFaceName, std::string(kFallbackFace));
  // The names keep at most 31 characters.
  SetFaceName(lf, std::string(40, 'a'));
  EXPECT_EQ(lf.lfFaceName.size(), 31u);
  // Has 32 characters of 3 bytes in UTF-8. The limit counts characters, so 31 remain, or 93 bytes,
  // and none is cut in half.
  SetFaceName(lf, "ゴシックゴシックゴシックゴシックゴシックゴシックゴシックゴシック");
  EXPECT_EQ(lf.lfFaceName.size(), 31u * 3);

  // In a Japanese font the backslash shows as the yen sign; in a Latin one
  // it is a backslash.
  auto draw = [](const LOGFONT& f, std::u16string_view text) {
    // Turns the drawn text into a string of 40 rows, so two drawings are equal exactly when their
    // black pixels are.
    auto dc = DeviceContext::CreateImage(40, 40);
    dc->SelectObject(CreateFontIndirect(f));
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(5, 5, text);
    Pixels p(*dc);
    std::string s;
    for (int y = 0; y < 40; ++y) s += p.Row(y, 0, 39, 0);
    return s;
  };
  LOGFONT jp;
  FindFont(nullptr, "ＭＳ ゴシック", jp);
  jp.lfHeight = -24;
  EXPECT_EQ(draw(jp, u"\\"), draw(jp, u"\u00A5"));
  LOGFONT latin;
  FindFont(nullptr, "Arial", latin);
  latin.lfHeight = -24;
  EXPECT_NE(draw(latin, u"\\"), draw(latin, u"\u00A5"));
  // Japanese asked of a Latin face comes from the Japanese face.
  latin.lfCharSet = SHIFTJIS_CHARSET;
  // Face aside, size and position are the same, so equal pictures mean that the glyph came from
  // the same font.
  EXPECT_EQ(draw(latin, u"あ"), draw(jp, u"あ"));
  // Strike-out crosses the text.
  LOGFONT struck = latin;
  // The copy was taken after the Japanese character set was put in, so it has to be set back.
  struck.lfCharSet = ANSI_CHARSET;
  struck.lfStrikeOut = 1;
  // Spaces have no ink of their own, so a difference can only be the line through them.
  EXPECT_NE(draw(struck, u"  "), draw(latin, u"  "));
}

// The file appears under its name only once EndDoc succeeds; the test looks before and after, and
// then reads the result with outside tools.
TEST(DrawingContext, PdfDocumentsAreWrittenWholeOrNotAtAll) {
  cf::test::ScratchDir scratch;
  const std::string path = scratch.File("out.pdf");
  {
    auto dc = DeviceContext::CreatePdf(path, 4961, 7016, 600, 600);  // A4 at 600 dpi
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 4961);
    EXPECT_EQ(dc->GetDeviceCaps(LOGPIXELSX), 600);
    for (int page = 0; page < 2; ++page) {
      EXPECT_GT(dc->StartPage(), 0);
      dc->FillRect(RECT{600, 600, 1200, 900}, CreateSolidBrush(kRed));
      LOGFONT lf;
      FindFont(dc.get(), "Arial", lf);
      lf.lfHeight = -100;
      dc->SelectObject(CreateFontIndirect(lf));
      dc->TextOut(600, 1200, page == 0 ? u"First page" : u"Second page");
      EXPECT_GT(dc->EndPage(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(path));  // not before the document ends
    EXPECT_GT(dc->EndDoc(), 0);
  }
  ASSERT_TRUE(std::filesystem::exists(path));
  std::string info;
  ASSERT_EQ(cf::test::RunCommand("pdfinfo " + cf::test::Quote(path), &info), 0) << info;
  EXPECT_EQ(InfoField(info, "Pages"), "2") << info;
  // The page is 4961 / 600 x 72 = 595.32 points wide and 7016 / 600 x 72 = 841.92 high.
  EXPECT_EQ(InfoField(info, "Page size"), "595.32 x 841.92 pts (A4)") << info;
  std::string text;
  // The dash sends the text to standard output. Finding the words proves that they were stored as
  // text and not as mere shapes.
  ASSERT_EQ(cf::test::RunCommand("pdftotext " + cf::test::Quote(path) + " -", &text), 0);
  EXPECT_NE(text.find("Second page"), std::string::npos) << text;

  // An abandoned document leaves nothing behind, and neither does one
  // given up without its end.
  const std::string gone = scratch.File("gone.pdf");
  {
    auto dc = DeviceContext::CreatePdf(gone, 100, 100, 96, 96);
    ASSERT_TRUE(dc);
    dc->StartPage();
    dc->AbortDoc();
  }
  {
    // This context is destroyed without EndDoc or AbortDoc, and that must discard the document as
    // well.
    auto dc = DeviceContext::CreatePdf(gone, 100, 100, 96, 96);
    dc->StartPage();
  }
  // Counting the entries of the folder also catches a leftover under some other name, which the
  // check for the path alone would miss.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()), {}), 1);  // out.pdf
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_EQ(DeviceContext::CreatePdf(scratch.File("no/such/folder.pdf"), 100, 100, 96, 96), nullptr);
}

TEST(DrawingContext, APrinterDocumentIsAPdfOfItsPaper) {
  PrinterRegistry printers;
  // Keeps the printers installed on the machine out of the test, so the result is the same
  // everywhere.
  printers.SetUseSystemPrinters(false);
  const auto info = printers.Find(kDefaultPrinterName);
  auto dc = DeviceContext::CreatePrinter(printers, kDefaultPrinterName, info->DefaultSettings());
  ASSERT_TRUE(dc);
  cf::test::ScratchDir scratch;
  ASSERT_GT(dc->StartDoc(scratch.File("p.pdf")), 0);
  dc->StartPage();
  dc->FillRect(RECT{0, 0, 100, 100}, CreateSolidBrush(0));
  dc->EndPage();
  ASSERT_GT(dc->EndDoc(), 0);
  std::string out;
  ASSERT_EQ(cf::test::RunCommand("pdfinfo " + cf::test::Quote(scratch.File("p.pdf")), &out), 0);
  // In 600 dpi dots this is 4960 x 7015, one less each way than the page made by hand in the test
  // before.
  EXPECT_EQ(InfoField(out, "Page size"), "595.2 x 841.8 pts (A4)") << out;
  // A screen has no documents.
  EXPECT_LE(DeviceContext::CreateDisplay()->StartDoc(scratch.File("s.pdf")), 0);
}

TEST(DrawingContext, ObjectsRegisteredAreCountedUntilDeleted) {
  // The count is shared by the whole process, so the test compares with its starting value and not
  // with zero.
  const int64_t before = LiveGdiObjectCount();
  HBRUSH brush = CreateSolidBrush(kRed);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  RegisterGdiObject(brush.get());
  RegisterGdiObject(pen.get());
  EXPECT_EQ(LiveGdiObjectCount(), before + 2);
  auto dc = Image();
  HBRUSH old = dc->SelectObject(brush);
  DeleteGdiObject(brush);
  // Deleting also clears the caller's handle.
  EXPECT_EQ(brush, nullptr);
  // The context still holds what is selected into it.
  dc->FillRect(RECT{0, 0, 2, 2}, dc->GetCurrentBrush());
  EXPECT_EQ(Pixels(*dc).CountOf(kRed), 4);
  // Puts the first brush back, so the context lets go of the deleted one.
  dc->SelectObject(old);
  DeleteGdiObject(pen);
  EXPECT_EQ(LiveGdiObjectCount(), before);
  EXPECT_EQ(GetObjectType(HGDIOBJ(CreateRectRgn(0, 0, 1, 1))), OBJ_REGION);
  EXPECT_EQ(GetObjectType(GetStockObject(NULL_PEN)), OBJ_PEN);
  // An empty handle has type 0 instead of being an error.
  EXPECT_EQ(GetObjectType(HGDIOBJ()), 0);
}

}  // namespace
}  // namespace cf::gdi
