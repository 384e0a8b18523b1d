// Cell text: each alignment, indent, wrapping Latin and Japanese text at
// the cell's width and at every zoom alike, shrink to fit, the fill
// repetition, rotation, superscript, underline, clipping and the measuring
// form; vertical stacked text with turned brackets and small kana. Each is
// checked by the ink box of the drawn text against the cell's box and the
// font's own metrics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/gdi/cell_text.h"
#include "render/gdi/text_runs.h"
#include "render/gdi/vertical_text.h"
#include "tests/render/gdi/canvas_fixture.h"

namespace cf::test {
namespace {

namespace ta = text_align;
constexpr COLORREF kInk = 0;
constexpr COLORREF kWhite = 0xFFFFFF;

// A run stream: a font header, the text, the terminator.
std::u16string Runs(std::u16string_view text, const char* face = "Arial", double size = 11.0, bool number = false,
                    int32_t style = 0, int32_t underline = 0) {
  cf::render::RunFont font;
  font.face = face;
  font.size = size;
  font.style = style;
  font.underline = underline;
  std::u16string out = cf::render::FontHeader(font, 0, number);
  out += text;
  out.push_back(0);
  return out;
}

struct TextCase {
  RECT cell;
  int32_t rotation = 0, vertical = ta::kBottom, wrap = 0, horizontal = ta::kGeneral, shrink = 0, indent = 0;
};

// Draws into a canvas at a zoom: the cell is the layout rectangle, its
// zoomed form the drawing rectangle and the clip.
Pixels DrawText(Canvas& c, const std::u16string& runs, const TextCase& t, int zoom = 100) {
  const RECT d{t.cell.left * zoom / 100, t.cell.top * zoom / 100, t.cell.right * zoom / 100, t.cell.bottom * zoom / 100};
  DrawCellText(c.context, runs.data(), static_cast<int32_t>(runs.size() * 2), t.cell, d, t.rotation, t.vertical,
               t.wrap, t.horizontal, t.shrink, t.indent, d, 0);
  return c.Read();
}

// A canvas whose sheet font is Arial 11.
struct TextCanvas : Canvas {
  explicit TextCanvas(int w = 300, int h = 200, int dpi = 96, int zoom = 100) : Canvas(w, h, dpi, zoom) {
    SetDefaultFont(context, "Arial", 11.0, 0, 0);
  }
};

// The font's own numbers on the canvas: the advance width of a text and
// the cell height, as the drawing font has them.
struct Metrics {
  int32_t width, height, ascent;
};
// (Zoom 96: the layout fonts of a sheet at 100 percent, whose widths the
// drawing at zoom 100 takes unchanged.)
Metrics FontMetrics(Canvas& c, std::u16string_view text, const char* face = "Arial", double size = 11.0,
                    int zoom = 96, bool doubleByte = false) {
  gdi::HFONT font = CreateRenderFont(c.context, face, size, 0, 0, 0, zoom, doubleByte);
  const gdi::HFONT previous = c.dc->SelectObject(font);
  gdi::SIZE size_;
  c.dc->GetTextExtentPoint32(text, &size_);
  gdi::TEXTMETRIC tm;
  c.dc->GetTextMetrics(&tm);
  c.dc->SelectObject(previous);
  gdi::DeleteGdiObject(font);
  return {size_.cx, tm.tmHeight, tm.tmAscent};
}

TEST(CellText, FontsAreSizedFromTheResolutionAndTheZoom) {
  TextCanvas c{};
  gdi::HFONT font = CreateRenderFont(c.context, "Arial", 11.0, 1 | 2 | 4, 0, 30, 96, false);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->logFont.lfHeight, -14);  // trunc(96 x 96 / 100 x 11 / 72)
  EXPECT_EQ(font->logFont.lfEscapement, -300);
  EXPECT_EQ(font->logFont.lfWeight, gdi::FW_BOLD);
  EXPECT_EQ(font->logFont.lfItalic, 1);
  EXPECT_EQ(font->logFont.lfStrikeOut, 1);
  EXPECT_EQ(font->logFont.lfCharSet, gdi::ANSI_CHARSET);
  gdi::DeleteGdiObject(font);
  gdi::HFONT japanese = CreateRenderFont(c.context, "Arial", 0.1, 0, 0, 0, 100, true);
  EXPECT_EQ(japanese->logFont.lfHeight, -1);  // never below one unit
  EXPECT_EQ(japanese->logFont.lfCharSet, gdi::SHIFTJIS_CHARSET);
  gdi::DeleteGdiObject(japanese);
}

TEST(CellText, HorizontalAlignmentsPlaceTheTextInItsCell) {
  const RECT cell{20, 20, 220, 50};
  TextCanvas probe{};
  const Metrics m = FontMetrics(probe, u"Hello");
  struct Case {
    int32_t horizontal;
    bool number;
    int left;  // where the text's advance starts
  } cases[] = {
      {ta::kLeft, false, 20},
      {ta::kGeneral, false, 20},
      {ta::kGeneral, true, 220 - m.width},
      {ta::kRight, false, 220 - m.width},
      {ta::kCentre, false, 20 + (200 - m.width) / 2},
      {ta::kCentreAcross, false, 20 + (200 - m.width) / 2},
      {ta::kFill, false, 20},
      {ta::kDistributed, false, 20 + (200 - m.width) / 2},  // Latin: no spread slots, centred
  };
  for (const Case& k : cases) {
    TextCanvas c{};
    TextCase t;
    t.cell = cell;
    t.horizontal = k.horizontal;
    const PixelBox ink = DrawText(c, Runs(u"Hello", "Arial", 11.0, k.number), t).InkBox();
    ASSERT_FALSE(ink.Empty()) << k.horizontal;
    EXPECT_NEAR(ink.left, k.left, 2) << k.horizontal;
    EXPECT_NEAR(ink.right, k.left + m.width - 1, 2) << k.horizontal;
    // Bottom alignment: the cell's bottom at the character cell's bottom.
    EXPECT_LE(ink.bottom, 50) << k.horizontal;
    EXPECT_GE(ink.top, 50 - m.height) << k.horizontal;
    EXPECT_NEAR(ink.bottom, 50 - (m.height - m.ascent), 1) << k.horizontal;
  }
}

TEST(CellText, VerticalAlignmentsPlaceTheTextInItsCell) {
  const RECT cell{20, 20, 220, 120};
  TextCanvas probe{};
  const Metrics m = FontMetrics(probe, u"Hello");
  const int32_t tops[] = {20, 20 + (100 - m.height) / 2, 120 - m.height};
  for (int32_t v = ta::kTop; v <= ta::kBottom; ++v) {
    TextCanvas c{};
    TextCase t;
    t.cell = cell;
    t.vertical = v;
    const PixelBox ink = DrawText(c, Runs(u"Hello"), t).InkBox();
    // The capitals reach from about the ascent's top to the baseline.
    EXPECT_NEAR(ink.bottom, tops[v] + m.ascent - 1, 1) << v;
    EXPECT_GE(ink.top, tops[v]) << v;
  }
}

TEST(CellText, AnIndentMovesTheTextByAnEmPerLevel) {
  TextCanvas c{};
  TextCase t;
  t.cell = RECT{20, 20, 220, 50};
  t.horizontal = ta::kLeft;
  t.indent = 2;
  const PixelBox ink = DrawText(c, Runs(u"Hello"), t).InkBox();
  EXPECT_NEAR(ink.left, 20 + 2 * 14, 2);  // 11 points at 96 dpi: 14 pixels an em
}

// The bands of rows that hold ink: one per line of text.
std::vector<std::pair<int, int>> Lines(const Pixels& p) {
  std::vector<std::pair<int, int>> lines;
  for (int y = 0; y < p.Height(); ++y) {
    bool ink = false;
    for (int x = 0; x < p.Width() && !ink; ++x) ink = p.At(x, y) != kWhite;
    if (!ink) continue;
    if (!lines.empty() && lines.back().second == y - 1)
      lines.back().second = y;
    else
      lines.push_back({y, y});
  }
  return lines;
}

TEST(CellText, WrapBreaksLatinTextAfterSpacesAndJapaneseAnywhere) {
  TextCanvas probe{};
  const Metrics word = FontMetrics(probe, u"wwww");
  // "wwww wwww wwww" in a cell one word wide: three lines, each inside the cell.
  TextCanvas c{300, 300};
  TextCase t;
  t.cell = RECT{20, 20, 20 + word.width + 4, 280};
  t.vertical = ta::kTop;
  t.wrap = 1;
  t.horizontal = ta::kLeft;
  Pixels p = DrawText(c, Runs(u"wwww wwww wwww"), t);
  EXPECT_EQ(Lines(p).size(), 3u);
  EXPECT_LE(p.InkBox().right, t.cell.right);
  // Without wrap, one line that runs past the cell.
  TextCanvas one{400, 300};
  t.wrap = 0;
  EXPECT_EQ(Lines(DrawText(one, Runs(u"wwww wwww wwww"), t)).size(), 1u);
  // Japanese breaks between any two characters: ten in a cell four wide.
  TextCanvas jp{300, 300};
  const Metrics kana = FontMetrics(probe, u"あ", "ＭＳ Ｐゴシック", 11.0, 96, true);
  t.wrap = 1;
  t.cell = RECT{20, 20, 20 + 4 * kana.width + 1, 280};
  Pixels j = DrawText(jp, Runs(u"あいうえおかきくけこ", "ＭＳ Ｐゴシック"), t);
  EXPECT_EQ(Lines(j).size(), 3u);
  EXPECT_LE(j.InkBox().right, t.cell.right);
  // A space never starts a line: it stays at the end of the one it overflows.
  TextCanvas sp{300, 300};
  t.cell = RECT{20, 20, 20 + word.width, 280};
  Pixels s = DrawText(sp, Runs(u"wwww wwww"), t);
  EXPECT_EQ(Lines(s).size(), 2u);
  EXPECT_NEAR(s.InkBox().left, 20, 2);
}

TEST(CellText, LinesBreakAtTheSameCharactersAtEveryZoom) {
  const std::u16string runs = Runs(u"The quick brown fox jumps over the lazy dog");
  TextCase t;
  t.cell = RECT{10, 10, 110, 190};
  t.vertical = ta::kTop;
  t.wrap = 1;
  t.horizontal = ta::kLeft;
  std::vector<size_t> counts;
  for (int zoom : {50, 100, 400}) {
    TextCanvas c{500, 800, 96, zoom};
    counts.push_back(Lines(DrawText(c, runs, t, zoom)).size());
  }
  EXPECT_GE(counts[1], 3u);
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_EQ(counts[2], counts[1]);
}

TEST(CellText, TwoLinesInACellOneLineHighShowTheFirstAtTheTop) {
  TextCanvas probe{};
  const Metrics m = FontMetrics(probe, u"A");
  TextCanvas c{};
  TextCase t;
  t.cell = RECT{20, 40, 220, 40 + m.height};
  t.vertical = ta::kBottom;
  Pixels p = DrawText(c, Runs(u"AAA\nBBB"), t);
  // Top alignment: the first line's capitals start near the cell's top.
  EXPECT_NEAR(p.InkBox().top, 40 + m.ascent - 11, 3);
}

TEST(CellText, ShrinkToFitDrawsTextTwiceTheCellWideAtHalfItsSize) {
  TextCanvas probe{};
  const Metrics m = FontMetrics(probe, u"MMMMMMMM");
  TextCanvas c{400, 200};
  TextCase t;
  t.cell = RECT{20, 20, 20 + m.width / 2, 80};
  t.horizontal = ta::kLeft;
  t.shrink = 1;
  const PixelBox shrunk = DrawText(c, Runs(u"MMMMMMMM"), t).InkBox();
  TextCanvas full{400, 200};
  t.shrink = 0;
  t.cell.right = 380;  // wide enough not to be clipped
  const PixelBox normal = DrawText(full, Runs(u"MMMMMMMM"), t).InkBox();
  t.cell.right = 20 + m.width / 2;
  EXPECT_LE(shrunk.right, t.cell.right);
  EXPECT_NEAR(shrunk.Width(), normal.Width() / 2, 6);
  EXPECT_NEAR(shrunk.Height(), normal.Height() / 2, 2);
}

TEST(CellText, AFillPutsTheSignLeftAndTheNumberRight) {
  // "$", a fill of "-", "12": the sign at the left edge, the number at the
  // right, the dashes between.
  TextCanvas probe{};
  const Metrics sign = FontMetrics(probe, u"$"), dash = FontMetrics(probe, u"-"), number = FontMetrics(probe, u"12");
  const std::u16string fill = u"$\u0004-12";
  TextCanvas c{300, 100};
  TextCase t;
  t.cell = RECT{20, 20, 220, 50};
  Pixels p = DrawText(c, Runs(fill, "Arial", 11.0, true), t);
  EXPECT_NEAR(p.InkBox().left, 20, 2);
  EXPECT_NEAR(p.InkBox().right, 219, 2);
  // The dashes fill the middle of the cell: most columns between the sign
  // and the number hold ink.
  int dashes = 0;
  for (int x = 20 + sign.width + 2; x < 220 - number.width - 2; ++x) {
    bool ink = false;
    for (int y = 0; y < 100 && !ink; ++y) ink = p.At(x, y) != kWhite;
    dashes += ink;
  }
  EXPECT_GT(dashes, (200 - sign.width - number.width) / 2);
  // Room for exactly one copy: one copy, the same as the text written out.
  TextCanvas once{300, 100}, written{300, 100};
  t.cell = RECT{20, 20, 20 + sign.width + dash.width + number.width, 50};
  Pixels a = DrawText(once, Runs(fill, "Arial", 11.0, true), t);
  t.horizontal = ta::kLeft;
  Pixels b = DrawText(written, Runs(u"$-12"), t);
  EXPECT_EQ(Pixels::Differences(a, b), "");
  // No room at all: the fill character is left out.
  TextCanvas none{300, 100}, bare{300, 100};
  t.cell = RECT{20, 20, 20 + sign.width, 50};
  t.horizontal = ta::kLeft;
  Pixels d = DrawText(none, Runs(fill), t);
  Pixels e = DrawText(bare, Runs(u"$12"), t);
  EXPECT_EQ(Pixels::Differences(d, e), "");
}

TEST(CellText, AFillWiderThanAnyReserveIsDrawnWhole) {
  // At 600 dpi a cell a page wide takes well over a thousand copies.
  TextCanvas c{5000, 200, 600};
  TextCase t;
  t.cell = RECT{10, 10, 4900, 150};
  t.horizontal = ta::kCentre;
  Pixels p = DrawText(c, Runs(u"x\u0004-y"), t);
  const PixelBox ink = p.InkBox();
  EXPECT_NEAR(ink.left, 10, 40);
  EXPECT_NEAR(ink.right, 4899, 40);
}

TEST(CellText, JustifiedAndDistributedJapaneseSpreadsOverItsGaps) {
  TextCanvas probe{};
  const Metrics kana = FontMetrics(probe, u"あいう", "ＭＳ Ｐゴシック", 11.0, 96, true);
  // Distributed: a single line reaches from edge to edge.
  TextCanvas c{};
  TextCase t;
  t.cell = RECT{20, 20, 220, 50};
  t.horizontal = ta::kDistributed;
  const PixelBox ink = DrawText(c, Runs(u"あいう", "ＭＳ Ｐゴシック"), t).InkBox();
  EXPECT_NEAR(ink.left, 20, 3);
  EXPECT_NEAR(ink.right, 219, 3);
  // Justified: every line but the last spreads; the last stays left.
  TextCanvas j{300, 200};
  t.cell = RECT{20, 20, 20 + kana.width * 2, 180};
  t.horizontal = ta::kJustify;
  t.vertical = ta::kTop;
  Pixels p = DrawText(j, Runs(u"あいうえおかき", "ＭＳ Ｐゴシック"), t);
  const auto lines = Lines(p);
  ASSERT_GE(lines.size(), 2u);
  auto rowBox = [&](std::pair<int, int> band) {
    PixelBox b{9999, band.first, -1, band.second};
    for (int y = band.first; y <= band.second; ++y)
      for (int x = 0; x < p.Width(); ++x)
        if (p.At(x, y) != kWhite) {
          b.left = std::min(b.left, x);
          b.right = std::max(b.right, x);
        }
    return b;
  };
  EXPECT_NEAR(rowBox(lines[0]).right, t.cell.right - 1, 3);
  EXPECT_LT(rowBox(lines.back()).right, t.cell.right - kana.width / 3);
  // Justified Latin text has no gaps to spread: it stays at the left.
  TextCanvas latin{300, 200};
  t.cell = RECT{20, 20, 100, 180};
  const PixelBox l = DrawText(latin, Runs(u"ab cd ef gh"), t).InkBox();
  EXPECT_NEAR(l.left, 20, 2);
}

TEST(CellText, RotatedTextRisesAndStandsUp) {
  TextCanvas probe{};
  const Metrics m = FontMetrics(probe, u"Hello world");
  // 90 degrees: reading upward, the text as tall as it is long.
  TextCanvas c{200, 300};
  TextCase t;
  t.cell = RECT{20, 20, 120, 220};
  t.rotation = 90;
  const PixelBox up = DrawText(c, Runs(u"Hello world"), t).InkBox();
  EXPECT_NEAR(up.Height(), m.width, 4);
  EXPECT_LE(up.Width(), m.height);
  EXPECT_NEAR(up.bottom, 219, 3);  // from the bottom (vertical alignment bottom)
  EXPECT_GE(up.left, 20);
  EXPECT_LE(up.right, 119);
  EXPECT_GE(up.top, 20);
  // 45 degrees: rising to the right, inside the cell.
  TextCanvas d{300, 300};
  t.cell = RECT{20, 20, 220, 220};
  t.rotation = 45;
  Pixels p = DrawText(d, Runs(u"Hello world"), t);
  const PixelBox rising = p.InkBox();
  EXPECT_NEAR(rising.Width(), rising.Height(), 8);
  EXPECT_NEAR(rising.Width(), m.width * 0.707 + m.height * 0.707, 8);
  // The left end is low, the right end high.
  int leftY = 0, rightY = 0;
  for (int y = 0; y < 300; ++y) {
    if (p.At(rising.left, y) != kWhite || p.At(rising.left + 1, y) != kWhite) leftY = y;
    if (p.At(rising.right, y) != kWhite || p.At(rising.right - 1, y) != kWhite) rightY = y;
  }
  EXPECT_GT(leftY, rightY + m.width / 2);
  EXPECT_GE(rising.left, 20);
  EXPECT_LE(rising.bottom, 220);
  // 180: reading downward.
  TextCanvas e{200, 300};
  t.cell = RECT{20, 20, 120, 220};
  t.rotation = 180;
  const PixelBox down = DrawText(e, Runs(u"Hello world"), t).InkBox();
  EXPECT_NEAR(down.Height(), m.width, 4);
  EXPECT_GE(down.left, 20);
}

TEST(CellText, ASuperscriptRunStandsAtTheTopInTwoThirdsOfTheSize) {
  TextCanvas probe{};
  const Metrics m = FontMetrics(probe, u"H");
  std::u16string runs = Runs(u"H");
  runs.pop_back();
  runs += u"\u0006\u0008H";  // style: superscript
  runs.push_back(0);
  TextCanvas c{};
  TextCase t;
  t.cell = RECT{20, 20, 220, 80};
  t.horizontal = ta::kLeft;
  t.vertical = ta::kTop;
  Pixels p = DrawText(c, runs, t);
  // The two H: the second smaller and higher.
  PixelBox first{9999, 9999, -1, -1}, second{9999, 9999, -1, -1};
  const int split = 20 + m.width;
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x)
      if (p.At(x, y) != kWhite) {
        PixelBox& b = x < split ? first : second;
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  EXPECT_NEAR(second.Height(), first.Height() * 2 / 3, 2);
  EXPECT_LT(second.top, first.top);
  EXPECT_LT(second.bottom, first.bottom);
}

TEST(CellText, UnderlinesRunUnderTheText) {
  TextCanvas plain{}, under{};
  TextCase t;
  t.cell = RECT{20, 20, 220, 50};
  t.horizontal = ta::kLeft;
  const PixelBox a = DrawText(plain, Runs(u"Hello"), t).InkBox();
  const PixelBox b = DrawText(under, Runs(u"Hello", "Arial", 11.0, false, 0, 1), t).InkBox();
  EXPECT_GT(b.bottom, a.bottom);
  EXPECT_NEAR(b.left, 20, 1);
  EXPECT_LE(b.bottom, 51);
}

TEST(CellText, NoGlyphLeavesTheClipRectangle) {
  TextCanvas c{};
  const RECT cell{20, 20, 60, 50};
  const std::u16string runs = Runs(u"A text far longer than its cell");
  DrawCellText(c.context, runs.data(), static_cast<int32_t>(runs.size() * 2), cell, cell, 0, ta::kBottom, 0,
               ta::kLeft, 0, 0, cell, 0);
  const PixelBox ink = c.Read().InkBox();
  EXPECT_LE(ink.right, 59);
  EXPECT_GE(ink.left, 20);
}

TEST(CellText, TheMeasuringPassPaintsBoxesOfTheCharacters) {
  TextCanvas probe{};
  const Metrics m = FontMetrics(probe, u"ab cd");
  TextCanvas c{};
  c.context.SetMeasuring(1);
  TextCase t;
  t.cell = RECT{20, 20, 220, 60};
  t.horizontal = ta::kLeft;
  Pixels p = DrawText(c, Runs(u"ab cd"), t);
  EXPECT_EQ(p.InkBox(), (PixelBox{20, 60 - m.height, 20 + m.width - 1, 59}));
  // The space paints nothing: a gap in the boxes.
  const Metrics ab = FontMetrics(probe, u"ab");
  EXPECT_EQ(p.At(20 + ab.width + 1, 55), kWhite);
}

TEST(CellText, TheContextIsLeftAsItWas) {
  const int64_t before = gdi::LiveGdiObjectCount();
  TextCanvas c{};
  const gdi::HFONT font = c.dc->GetCurrentFont();
  c.dc->SetTextColor(gdi::RGB(1, 2, 3));
  std::u16string runs = Runs(u"ab");
  runs.pop_back();
  runs += u"\u0005\u00FF\u0000cd\u0006\u0003ef\n\u0007\u0002gh";
  runs.push_back(0);
  TextCase t;
  t.cell = RECT{20, 20, 220, 120};
  for (int32_t rotation : {0, 30, 90, 135, 180, 255}) {
    t.rotation = rotation;
    DrawText(c, runs, t);
  }
  EXPECT_EQ(gdi::LiveGdiObjectCount(), before);
  EXPECT_EQ(c.dc->GetCurrentFont(), font);
  EXPECT_EQ(c.dc->GetTextColor(), 0u);  // black again
  // Empty and unterminated texts draw nothing and read nothing beyond.
  TextCanvas e{};
  DrawCellText(e.context, u"", 2, t.cell, t.cell, 0, 0, 0, 0, 0, 0, t.cell, 0);
  DrawCellText(e.context, nullptr, 100, t.cell, t.cell, 0, 0, 0, 0, 0, 0, t.cell, 0);
  const char16_t control[] = {8, u'A', u'r'};  // a face name cut off
  DrawCellText(e.context, control, 6, t.cell, t.cell, 0, 0, 0, 0, 0, 0, t.cell, 0);
  EXPECT_EQ(e.Read().InkCount(), 0);
}

TEST(CellText, TextGoesIntoAnotherDeviceContextForOneCall) {
  TextCanvas c{};
  auto other = gdi::DeviceContext::CreateImage(300, 100);
  const std::u16string runs = Runs(u"Hello");
  const RECT cell{20, 20, 220, 50};
  DrawTextOnDC(c.context, other.get(), runs.data(), static_cast<int32_t>(runs.size() * 2), cell, cell, 0, ta::kBottom,
               0, ta::kLeft, 0, 0, cell);
  EXPECT_EQ(c.context.GetDC(), c.dc.get());
  EXPECT_EQ(c.Read().InkCount(), 0);
  EXPECT_GT(Pixels(*other).InkCount(), 20);
}

// ---- Vertical stacked text

// The metrics of a kana in the Japanese Gothic at 11 points.
Metrics KanaMetrics() {
  TextCanvas probe;
  return FontMetrics(probe, u"あ", "ＭＳ Ｐゴシック", 11.0, 96, true);
}

// A stacked text in a cell, aligned so.
TextCase Stacked(const RECT& cell, int32_t vertical, int32_t horizontal) {
  TextCase t;
  t.cell = cell;
  t.rotation = ta::kStacked;
  t.vertical = vertical;
  t.horizontal = horizontal;
  return t;
}

TEST(VerticalText, TheTablesOfTurnedAndMovedCharacters) {
  EXPECT_EQ(GetVerticalGlyphRotation(0xFF08), 90);
  EXPECT_EQ(GetVerticalGlyphRotation(0x30FC), 90);
  EXPECT_EQ(GetVerticalGlyphRotation(U'('), 90);
  EXPECT_EQ(GetVerticalGlyphRotation(U'あ'), 0);
  EXPECT_EQ(GetVerticalGlyphOffset(0x3002, gdi::SIZE{15, 16}), (gdi::POINT{10, -8}));
  EXPECT_EQ(GetVerticalGlyphOffset(0x3063, gdi::SIZE{14, 14}), (gdi::POINT{2, -2}));
  EXPECT_EQ(GetVerticalGlyphOffset(U'あ', gdi::SIZE{14, 14}), (gdi::POINT{0, 0}));
}

TEST(VerticalText, CharactersStandInOneColumnWithBracketsTurned) {
  const Metrics kana = KanaMetrics();
  TextCanvas c{200, 300};
  TextCase t = Stacked(RECT{20, 20, 120, 280}, ta::kTop, ta::kCentre);
  Pixels p = DrawText(c, Runs(u"（あいう）", "ＭＳ Ｐゴシック"), t);
  const PixelBox ink = p.InkBox();
  // One column about as wide as a character, within five steps of 11/10.
  const int step = kana.height * 11 / 10;
  EXPECT_LE(ink.Width(), kana.height + 2);
  EXPECT_GT(ink.Height(), 3 * step);
  EXPECT_LE(ink.Height(), 5 * step);
  EXPECT_NEAR((ink.left + ink.right) / 2, 70, kana.width / 2 + 1);
  EXPECT_GE(ink.top, 20);
  // A parenthesis is turned: its ink is wider than tall; upright, across,
  // it is taller than wide.
  TextCanvas v{200, 300}, h{200, 300};
  const PixelBox turned = DrawText(v, Runs(u"（", "ＭＳ Ｐゴシック"), t).InkBox();
  EXPECT_GT(turned.Width(), turned.Height());
  EXPECT_GE(turned.left, 20);
  t.rotation = 0;
  const PixelBox upright = DrawText(h, Runs(u"（", "ＭＳ Ｐゴシック"), t).InkBox();
  EXPECT_GT(upright.Height(), upright.Width());
}

TEST(VerticalText, TheFullStopAndSmallKanaSitInTheUpperRight) {
  const Metrics kana = KanaMetrics();
  TextCanvas c{200, 300};
  TextCase t = Stacked(RECT{20, 20, 120, 280}, ta::kTop, ta::kLeft);
  Pixels p = DrawText(c, Runs(u"あ。", "ＭＳ Ｐゴシック"), t);
  // The full stop's ink lies in the right half of the column, in the upper
  // part of its step (it is moved up by half a character).
  const int stepTop = 20 + kana.height * 11 / 10;
  PixelBox stop{9999, 9999, -1, -1};
  for (int y = stepTop - kana.height; y < stepTop + kana.height; ++y)
    for (int x = 0; x < 200; ++x)
      if (p.At(x, y) != kWhite && y > 20 + kana.height) {
        stop.left = std::min(stop.left, x);
        stop.right = std::max(stop.right, x);
        stop.top = std::min(stop.top, y);
        stop.bottom = std::max(stop.bottom, y);
      }
  ASSERT_FALSE(stop.Empty());
  EXPECT_GT(stop.left, 20 + kana.width / 2);
  EXPECT_LT(stop.bottom, stepTop + kana.height / 2);
}

TEST(VerticalText, ASmallKanaMovesUpAndRightBySeventhsOfItsCell) {
  // The same small kana drawn upright at the column's place and stacked:
  // the stacked one is a seventh of the cell to the right and up.
  TextCanvas probe;
  const Metrics kana = FontMetrics(probe, u"っ", "ＭＳ Ｐゴシック", 11.0, 96, true);
  TextCanvas v{200, 300}, h{200, 300};
  TextCase t;
  t.cell = RECT{20, 40, 20 + kana.width, 280};
  t.rotation = ta::kStacked;
  t.vertical = ta::kTop;
  t.horizontal = ta::kLeft;
  const PixelBox stacked = DrawText(v, Runs(u"っ", "ＭＳ Ｐゴシック"), t).InkBox();
  t.rotation = 0;
  const PixelBox upright = DrawText(h, Runs(u"っ", "ＭＳ Ｐゴシック"), t).InkBox();
  // (The column is as wide as a full-width square: the kana is centred in it.)
  EXPECT_NEAR(stacked.left - upright.left, kana.width / 7, 1);
  EXPECT_GT(stacked.left, upright.left);
  EXPECT_NEAR(upright.top - stacked.top, kana.height / 7, 1);
  EXPECT_GT(upright.top, stacked.top);
}

TEST(VerticalText, ColumnsRunFromRightToLeft) {
  const Metrics kana = KanaMetrics();
  TextCanvas c{300, 200};
  TextCase t = Stacked(RECT{20, 20, 220, 180}, ta::kTop, ta::kRight);
  Pixels p = DrawText(c, Runs(u"あ\nいい\nううう", "ＭＳ Ｐゴシック"), t);
  const PixelBox ink = p.InkBox();
  EXPECT_NEAR(ink.right, 219, 3);  // the columns end at the right edge
  // The first column (one character) is the rightmost: below its first
  // step the right column is empty, the left one (three characters) not.
  const int below = 20 + 2 * kana.height;
  bool rightInk = false, leftInk = false;
  for (int x = ink.right - kana.width; x <= ink.right; ++x) rightInk |= p.At(x, below) != kWhite;
  for (int x = ink.left; x <= ink.left + kana.width; ++x)
    for (int y = below; y < below + kana.height; ++y) leftInk |= p.At(x, y) != kWhite;
  EXPECT_FALSE(rightInk);
  EXPECT_TRUE(leftInk);
  EXPECT_NEAR(ink.Width(), 3 * kana.width + 2 * 2, kana.width);
}

TEST(VerticalText, AFillIsDrawnAcrossAtTheLeft) {
  TextCanvas a{}, b{};
  TextCase t;
  t.cell = RECT{20, 20, 220, 60};
  t.rotation = ta::kStacked;
  Pixels p = DrawText(a, Runs(u"$\u0004 12"), t);
  t.rotation = 0;
  t.horizontal = ta::kLeft;
  Pixels q = DrawText(b, Runs(u"$\u0004 12"), t);
  EXPECT_EQ(Pixels::Differences(p, q), "");
  EXPECT_GT(p.InkBox().Width(), p.InkBox().Height());
}

TEST(VerticalText, ShrinkToFitHalvesAColumnTwiceTheCellHigh) {
  TextCanvas probe{};
  const Metrics kana = FontMetrics(probe, u"あ", "ＭＳ Ｐゴシック", 11.0, 96, true);
  const int column = 8 * kana.height * 11 / 10;
  TextCanvas c{200, 300};
  TextCase t;
  t.cell = RECT{20, 20, 120, 20 + column / 2};
  t.rotation = ta::kStacked;
  t.vertical = ta::kBottom;
  t.shrink = 1;
  const PixelBox ink = DrawText(c, Runs(u"あいうえおかきく", "ＭＳ Ｐゴシック"), t).InkBox();
  EXPECT_LE(ink.bottom, t.cell.bottom);
  EXPECT_NEAR(ink.bottom, t.cell.bottom - 1, kana.height / 2);
  EXPECT_NEAR(ink.Width(), kana.width / 2, 3);
}

TEST(CellText, AGoldenPictureOfAlignedText) {
  // Text is drawn from the installed fonts: compared with a few pixels to spare.
  Canvas c(240, 120);
  SetDefaultFont(c.context, "Arial", 11.0, 0, 0);
  const int32_t aligns[] = {ta::kLeft, ta::kCentre, ta::kRight};
  for (int i = 0; i < 3; ++i) {
    const RECT cell{10, 10 + i * 22, 230, 30 + i * 22};
    const std::u16string runs = Runs(u"Cellforge 2024");
    DrawCellText(c.context, runs.data(), static_cast<int32_t>(runs.size() * 2), cell, cell, 0, ta::kBottom, 0,
                 aligns[i], 0, 0, cell, 0);
  }
  const RECT jp{10, 76, 230, 110};
  const std::u16string runs = Runs(u"請求書（税込）", "ＭＳ Ｐゴシック", 14.0);
  DrawCellText(c.context, runs.data(), static_cast<int32_t>(runs.size() * 2), jp, jp, 0, ta::kMiddle, 0,
               ta::kDistributed, 0, 0, jp, 0);
  EXPECT_EQ(CompareWithGolden(*c.dc, "cell_text", 12), "");
}

}  // namespace
}  // namespace cf::test
