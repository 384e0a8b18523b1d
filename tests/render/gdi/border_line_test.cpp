// Border lines: the rows and columns each of the thirteen styles paints at
// 96 dots per inch at zoom 100 and 50 and at 600 dots per inch, their dash
// rhythm on the device grid, ends, double lines at corners, the measuring
// form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/gdi/border_line.h"
#include "tests/render/gdi/canvas_fixture.h"

namespace cf::test {
namespace {

constexpr COLORREF kInk = gdi::RGB(0, 0, 160);

uint32_t Style(int index) { return static_cast<uint32_t>(index) << 24; }

// A run pattern: "5#3." is five pixels of ink and three without.
std::string Expand(const std::string& runs) {
  std::string out;
  int n = 0;
  for (char c : runs) {
    if (c >= '0' && c <= '9') {
      n = n * 10 + (c - '0');
    } else {
      out.append(n == 0 ? 1 : n, c);
      n = 0;
    }
  }
  return out;
}

struct BorderCase {
  int style;
  int dpi, zoom;
  int first, last;   // the rows painted about a horizontal line at y, as offsets
  int gapFirst = 0, gapLast = -1;  // rows inside that stay clear (double lines)
  const char* rhythm;  // one period of the centre row from a multiple of the period; null: not checked
};

TEST(BorderLines, EachStylePaintsItsRowsAndItsRhythm) {
  const BorderCase cases[] = {
      // 96 dpi, zoom 100: a value of 6 is one pixel.
      {1, 96, 100, -1, 0, 0, -1, "#"},
      {2, 96, 100, -1, 1, 0, -1, "#"},
      {3, 96, 100, -1, 0, 0, -1, "5#1."},
      {4, 96, 100, -1, 0, 0, -1, "3#1."},
      {5, 96, 100, -2, 2, 0, -1, "#"},
      {6, 96, 100, -3, 1, -1, -1, "#"},
      {7, 96, 100, 0, 0, 0, -1, "#"},
      {8, 96, 100, -1, 1, 0, -1, "13#3."},
      {9, 96, 100, -1, 0, 0, -1, "5#3.13#3."},
      {10, 96, 100, -1, 1, 0, -1, "5#3.13#3."},
      {11, 96, 100, -1, 0, 0, -1, "5#3.5#3.13#3."},
      {12, 96, 100, -1, 1, 0, -1, "5#3.5#3.13#3."},
      {13, 96, 100, -1, 1, 0, -1, nullptr},
      // Zoom 50: thin lines become hair lines, short dashes stay 2 pixels.
      {1, 96, 50, 0, 0, 0, -1, "#"},
      {2, 96, 50, -1, 0, 0, -1, "#"},
      {3, 96, 50, 0, 0, 0, -1, "3#1."},
      {4, 96, 50, 0, 0, 0, -1, "3#1."},
      {5, 96, 50, -1, 1, 0, -1, "#"},
      {6, 96, 50, -2, 1, -1, 0, "."},
      {7, 96, 50, 0, 0, 0, -1, "#"},
      {8, 96, 50, -1, 0, 0, -1, "7#1."},
      {9, 96, 50, 0, 0, 0, -1, "3#1.7#1."},
      {10, 96, 50, -1, 0, 0, -1, "3#1.7#1."},
      {11, 96, 50, 0, 0, 0, -1, "3#1.3#1.7#1."},
      {12, 96, 50, -1, 0, 0, -1, "3#1.3#1.7#1."},
      {13, 96, 50, -1, 0, 0, -1, nullptr},
      // 600 dpi, zoom 100: a value of 96 is 100 pixels.
      {1, 600, 100, -4, 3, 0, -1, "#"},
      {2, 600, 100, -8, 8, 0, -1, "#"},
      {3, 600, 100, -4, 3, 0, -1, "26#7."},
      {4, 600, 100, -4, 3, 0, -1, "9#7."},
      {5, 600, 100, -13, 12, 0, -1, "#"},
      {6, 600, 100, -10, 10, -3, 3, "."},
      {7, 600, 100, 0, 0, 0, -1, "#"},
      {8, 600, 100, -8, 8, 0, -1, "76#24."},
      {9, 600, 100, -4, 4, 0, -1, "26#24.76#24."},
      {10, 600, 100, -8, 8, 0, -1, "26#24.76#24."},
      {11, 600, 100, -4, 4, 0, -1, "26#24.26#24.76#24."},
      {12, 600, 100, -8, 8, 0, -1, "26#24.26#24.76#24."},
      {13, 600, 100, -7, 7, 0, -1, nullptr},
  };
  for (const BorderCase& c : cases) {
    const std::string where = "style " + std::to_string(c.style) + " at " + std::to_string(c.dpi) + " dpi, zoom " +
                              std::to_string(c.zoom);
    const int y = 100;
    // Horizontal: rows about the line.
    Canvas h(1400, 200, c.dpi, c.zoom);
    DrawBorderLine(h.context, 40, y, 1340, y, Style(c.style), kInk);
    Pixels hp = h.Read();
    const PixelBox box = hp.BoxOf(kInk);
    EXPECT_EQ(box.top - y, c.first) << where;
    EXPECT_EQ(box.bottom - y, c.last) << where;
    for (int r = c.gapFirst; r <= c.gapLast; ++r)
      EXPECT_EQ(hp.Row(y + r, 0, 1399, kInk).find('#'), std::string::npos) << where << ", row " << r;
    // Vertical: the same offsets, mirrored into columns.
    Canvas v(200, 1400, c.dpi, c.zoom);
    DrawBorderLine(v.context, y, 40, y, 1340, Style(c.style), kInk);
    Pixels vp = v.Read();
    const PixelBox vbox = vp.BoxOf(kInk);
    EXPECT_EQ(y - vbox.right, c.first) << where << " (vertical)";
    EXPECT_EQ(y - vbox.left, c.last) << where << " (vertical)";
    // A solid vertical line is not lengthened; a horizontal one by half its width.
    const bool solid = c.rhythm && (std::string(c.rhythm) == "#" || std::string(c.rhythm) == ".");
    if (solid) {
      EXPECT_EQ(vbox.top, 40) << where;
      EXPECT_EQ(vbox.bottom, 1340) << where;
      if (c.style != 6) {
        EXPECT_EQ(box.left, 40 - c.last) << where;
      }
    }

    if (!c.rhythm) {
      // The slanted style keeps its period all the same.
      const std::string row = hp.Row(y, 0, 1399, kInk);
      const int period = c.dpi == 600 ? 150 : c.zoom == 50 ? 12 : 24;
      EXPECT_EQ(row.substr(200, period * 2), row.substr(200 + period, period * 2)) << where;
      continue;
    }
    const std::string unit = Expand(c.rhythm);
    const int period = static_cast<int>(unit.size());
    const int from = (200 / period + 1) * period;
    std::string want;
    while (static_cast<int>(want.size()) < 2 * period) want += unit;
    EXPECT_EQ(hp.Row(y, from, from + 2 * period - 1, kInk), want) << where;
    EXPECT_EQ(vp.Column(y, from, from + 2 * period - 1, kInk), want) << where << " (vertical)";
  }
}

TEST(BorderLines, HorizontalLinesReachHalfTheirWidthBeyondTheirEnds) {
  // A thick border at 96 dpi is 4 pixels wide: 2 before the start, 2 after
  // the end (and the end pixel itself).
  Canvas c(100, 40);
  DrawBorderLine(c.context, 20, 20, 60, 20, Style(5), kInk);
  const PixelBox box = c.Read().BoxOf(kInk);
  EXPECT_EQ(box.left, 18);
  EXPECT_EQ(box.right, 62);
  // A thin one: nothing before, one pixel after.
  Canvas t(100, 40);
  DrawBorderLine(t.context, 20, 20, 60, 20, Style(1), kInk);
  EXPECT_EQ(t.Read().BoxOf(kInk), (PixelBox{20, 19, 61, 20}));
}

TEST(BorderLines, DashesOfNeighbouringCellsMakeOneRhythm) {
  for (int dpi : {96, 600})
    for (int style : {3, 4, 9, 11, 13}) {
      Canvas joined(1400, 60, dpi), split(1400, 60, dpi);
      DrawBorderLine(joined.context, 13, 30, 1213, 30, Style(style), kInk);
      DrawBorderLine(split.context, 13, 30, 517, 30, Style(style), kInk);
      DrawBorderLine(split.context, 517, 30, 1001, 30, Style(style), kInk);
      DrawBorderLine(split.context, 1001, 30, 1213, 30, Style(style), kInk);
      Pixels a = joined.Read(), b = split.Read();
      EXPECT_EQ(Pixels::Differences(a, b), "") << "style " << style << " at " << dpi;
    }
}

TEST(BorderLines, DoubleLinesMeetAtACornerAsTheirOffsetsPutThem) {
  // Top and left double borders of a cell at (10, 10), 96 dpi: the lines
  // lie 1 and 2 pixels from the edge (g = 3), each one pixel wide (two
  // rows); the horizontal ones start at the cell's left edge.
  Canvas c(20, 20);
  DrawBorderLine(c.context, 10, 10, 30, 10, Style(6), kInk);
  DrawBorderLine(c.context, 10, 10, 10, 30, Style(6), kInk);
  Pixels p = c.Read();
  const char* want[] = {
      "..........", "..........", "...#######", "...#######", "..........",
      "..########", "..########", "..##.##...", "..##.##...", "..##.##...",
  };
  for (int y = 5; y < 15; ++y) EXPECT_EQ(p.Row(y, 7, 16, kInk), want[y - 5]) << "row " << y;
}

TEST(BorderLines, TheMeasuringPassDrawsEveryStyleAsAHairLine) {
  for (int style = 1; style <= 13; ++style) {
    Canvas c(200, 60, 600);
    c.context.SetMeasuring(1);
    DrawBorderLine(c.context, 20, 30, 180, 30, Style(style), kInk);
    EXPECT_EQ(c.Read().BoxOf(kInk), (PixelBox{20, 30, 180, 30})) << style;
  }
}

TEST(BorderLines, ValuesOutsideTheStylesDrawNothing) {
  Canvas c(100, 40);
  for (uint32_t style : {0u, Style(14), Style(1) | 1u, 0xFF000000u}) DrawBorderLine(c.context, 10, 10, 90, 10, style, kInk);
  EXPECT_EQ(c.Read().InkCount(), 0);
  // A zero-length line without end extension draws nothing.
  DrawStyledLine(c.context, 10, 10, 10, 10, kInk, *BorderDashTable(5), false);
  EXPECT_EQ(c.Read().InkCount(), 0);
}

TEST(BorderLines, ALineLooksTheSameLeftOfAndAboveTheOrigin) {
  // Logical coordinates below 0 (a window origin of -96 moves them onto the
  // image): the same pixels as the same line at positive coordinates, 96
  // (a whole number of dash periods) further on.
  for (int style : {3, 9, 13}) {
    Canvas plain(200, 60), shifted(200, 60);
    DrawBorderLine(plain.context, 106, 126, 190, 140, Style(style), kInk);  // slanted: rounding at every corner
    DrawBorderLine(plain.context, 106, 130, 190, 130, Style(style), kInk);
    plain.dc->SetWindowOrgEx(96, 96);
    shifted.dc->SetWindowOrgEx(0, 0);
    DrawBorderLine(shifted.context, 10, 30, 94, 44, Style(style), kInk);
    DrawBorderLine(shifted.context, 10, 34, 94, 34, Style(style), kInk);
    Canvas negative(200, 60);
    negative.dc->SetWindowOrgEx(-96, -96);
    DrawBorderLine(negative.context, -86, -66, -2, -52, Style(style), kInk);
    DrawBorderLine(negative.context, -86, -62, -2, -62, Style(style), kInk);
    Pixels a = shifted.Read(), b = negative.Read();
    EXPECT_GT(a.InkCount(), 50) << style;
    EXPECT_EQ(Pixels::Differences(a, b), "") << "style " << style;
  }
}

TEST(BorderLines, ADashedLineAtATinyZoomStillEnds) {
  // At zoom 1 every length is 0 device pixels: dashes and gaps of 2.
  Canvas c(200, 40, 96, 1);
  DrawBorderLine(c.context, 1000000, 20, 1000100, 20, Style(3), kInk);
  c.dc->SetWindowOrgEx(1000000, 0);
  DrawBorderLine(c.context, 1000000, 20, 1000100, 20, Style(11), kInk);
  EXPECT_EQ(c.Read().Row(20, 0, 11, kInk), "###.###.###.");
}

TEST(BorderLines, EveryObjectMadeIsGivenBack) {
  const int64_t before = gdi::LiveGdiObjectCount();
  Canvas c(200, 60);
  const gdi::HPEN pen = c.dc->GetCurrentPen();
  for (int style = 1; style <= 13; ++style) DrawBorderLine(c.context, 20, 30, 180, 50, Style(style), kInk);
  EXPECT_EQ(gdi::LiveGdiObjectCount(), before);
  EXPECT_EQ(c.dc->GetCurrentPen(), pen);
}

}  // namespace
}  // namespace cf::test
