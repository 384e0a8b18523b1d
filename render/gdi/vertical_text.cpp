// Vertical stacked text: columns from right to left.
#include "render/gdi/vertical_text.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "render/gdi/cell_text.h"
#include "render/gdi/shape_outline.h"
#include "render/gdi/text_runs.h"

namespace {

using cf::gdi::DeviceContext;
using cf::gdi::POINT;
using cf::render::RunChar;
using cf::render::RunFont;
namespace ta = text_align;

// A column is a range of ParsedRuns::chars, closing line feed included. Width and height are sums
// before shrinking; the drawing loop applies the shrink factor.
struct Column {
  size_t first = 0, count = 0;
  bool lineFeed = false;
  int64_t width = 0, height = 0;  // drawing scale
  int32_t slots = 0;              // double-byte characters after the first
};

// In vertical text the backslash is always drawn with the Japanese font.
bool DoubleByte(char32_t c) { return c >= 256 || c == U'\\'; }

// Superscript and subscript are both set at half size in a column, without a shift up or down.
bool Small(int32_t style) { return (style & (cf::render::kStyleSuper | cf::render::kStyleSub)) != 0; }

}  // namespace

// Offsets from the upright position, in pixels with y growing downwards. The ideographic comma and
// full stop go to the upper right: in a 20 x 24 box they move by (13, -12). Small kana move a
// seventh right and up, (3, -4) in a 21 x 28 box.
POINT GetVerticalGlyphOffset(char32_t c, cf::gdi::SIZE size) {
  if (c == 0x3001 || c == 0x3002) return POINT{size.cx * 2 / 3, -size.cy / 2};
  static constexpr char32_t kSmallKana[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087,
                                           0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7};
  if (std::find(std::begin(kSmallKana), std::end(kSmallKana), c) != std::end(kSmallKana))
    return POINT{size.cx / 7, -size.cy / 7};
  return POINT{0, 0};
}

// Degrees clockwise, 0 or 90. The listed brackets, dashes, dots and similar signs are turned to
// run along the column; the rest stand upright. The caller has to shift a turned glyph itself.
int32_t GetVerticalGlyphRotation(char32_t c) {
  static constexpr char32_t kTurned[] = {
      0xFF08, 0xFF09, 0xFF5C, 0x300C, 0x300D, 0x300E, 0x300F, 0xFF5B, 0xFF5D, 0xFF3B, 0xFF3D, 0x3014, 0x3015, 0x3008,
      0x3009, 0x300A, 0x300B, 0x3010, 0x3011, 0xFF5E, 0xFF1D, 0x30FC, 0x2015, 0x2010, 0xFF3F, 0x2225, 0x2025, 0x2026,
      0x3013, 0x0028, 0x0029, 0x005B, 0x005D, 0x007B, 0x007D, 0xFF62, 0xFF63, 0x003C, 0x003E, 0xFF70};
  return std::find(std::begin(kTurned), std::end(kTurned), c) != std::end(kTurned) ? 90 : 0;
}

// Works in three passes: measure the characters at the layout scale and break them into columns,
// convert sizes to the drawing scale and find the shrink factor, then place and draw. Breaking at
// the layout scale keeps the columns the same at every zoom.
void DrawVerticalText(const RenderContext& context, const char16_t* text, int32_t byteLength, const RECT& layout,
                      const RECT& draw, int32_t rotation, int32_t vertical, int32_t wrap, int32_t horizontal,
                      int32_t shrink, int32_t indent, const RECT& clip) {
  DeviceContext* dc = context.GetDC();
  if (!dc || !text || byteLength < 2) return;
  // byteLength counts the closing 0: 10 bytes are 4 units of text. A length of 2 gives an empty
  // text, which returns below.
  const std::u16string_view units(text, static_cast<size_t>(byteLength / 2 - 1));
  cf::render::ParsedRuns runs = cf::render::ParseRuns(context, units);
  if (runs.chars.empty()) return;
  // A fill has no place in a column: the text is drawn across instead.
  if (runs.fillAt >= 0) {
    DrawCellText(context, text, byteLength, layout, draw, 0, vertical, wrap, ta::kLeft, shrink, indent, clip, 0);
    return;
  }
  const int32_t zoom = context.GetZoom();
  const int32_t layoutScale = std::max(1, context.GetLayoutScale());
  // Measuring and drawing select fonts that RenderFonts deletes on return, so this one has to be
  // back in the context by then.
  const cf::gdi::HFONT previous = dc->GetCurrentFont();
  cf::render::RenderFonts fonts(context);
  auto fontOf = [&](const RunChar& c) -> const RunFont& { return runs.fonts[c.font]; };
  auto factorOf = [&](const RunChar& c) { return Small(fontOf(c).style) ? 0.5 : 1.0; };

  // ---- Layout at the reference scale: each character's size and step.
  std::vector<int64_t> squares(runs.chars.size());  // the black square's width in the character's font
  std::u16string glyph;
  for (size_t i = 0; i < runs.chars.size(); ++i) {
    RunChar& c = runs.chars[i];
    // Measured unturned, even for signs drawn turned, so width and height here are those of the
    // upright glyph.
    dc->SelectObject(fonts.Get(c.font, fontOf(c), layoutScale, factorOf(c), DoubleByte(c.code), 0));
    cf::gdi::SIZE size, square;
    glyph.clear();
    // A line feed is measured as a space, to have a height, and then gets width 0.
    cf::render::AppendChar(glyph, c.lineFeed ? U' ' : c.code);
    dc->GetTextExtentPoint32(glyph, &size);
    dc->GetTextExtentPoint32(u"\u25A0", &square);
    c.width = c.lineFeed ? 0 : size.cx;
    c.height = size.cy;
    squares[i] = square.cx;
  }
  // Line pitch down the column: the height plus a tenth, so 20 becomes 22.
  auto step = [&](const RunChar& c) { return int64_t{c.height} * 11 / 10; };
  const int64_t layoutHeight = int64_t{layout.bottom} - layout.top;
  // Justified and distributed alignment, in either direction, break columns even when wrapping is
  // off.
  const bool wrapping = wrap || horizontal == ta::kJustify || horizontal == ta::kDistributed ||
                        vertical == ta::kVerticalJustify || vertical == ta::kVerticalDistributed;
  std::vector<Column> columns;
  const size_t n = runs.chars.size();
  for (size_t start = 0; start < n;) {
    int64_t height = 0;
    // A character that would exactly reach the layout height already goes to the next column: with
    // steps of 22 and a height of 66, a column holds two. The first character of a column is never
    // tested, so every pass takes at least one and the loop ends even when nothing fits.
    const cf::render::LineEnd end = cf::render::FindLineEnd(
        runs.chars, start, wrapping, [&](const RunChar& c) { return height + step(c) >= layoutHeight; },
        [&](const RunChar& c) { height += step(c); }, DoubleByte);
    Column column;
    column.first = start;
    column.count = end.end - start;
    column.lineFeed = end.lineFeed;
    columns.push_back(column);
    start = end.end;
  }

  // ---- Metrics at the drawing scale.
  auto toDrawing = [&](int64_t v) { return v * zoom * 96 / layoutScale / 100; };
  // The gap between columns is 6/300 inch at the zoom, with 0.9 added before truncating: at 96 dpi
  // and zoom 100, 1.92 + 0.9 gives 2 pixels.
  const int64_t g = static_cast<int64_t>(std::trunc(context.GetHorizontalResolution() * 6 * zoom / 100 / 300.0 + 0.9));
  int64_t total = 0, highest = 0;
  for (Column& column : columns) {
    for (size_t k = 0; k < column.count; ++k) {
      const RunChar& c = runs.chars[column.first + k];
      if (c.lineFeed) continue;
      // The black square sets a least width, so a column of narrow letters is as wide as one of
      // full-width characters in the same font.
      column.width = std::max({column.width, toDrawing(c.width), toDrawing(squares[column.first + k])});
      column.height += toDrawing(step(c));
      // Counts the places where spread is added while drawing; the test there must stay the same
      // as this one, or a distributed column misses its end.
      if (k > 0 && DoubleByte(c.code)) ++column.slots;
    }
    total += column.width;
    highest = std::max(highest, column.height);
  }
  total += static_cast<int64_t>(columns.size() - 1) * g;
  const int64_t available = layoutHeight * zoom / 100;
  // Shrink factor in thousandths, taken from the tallest column and applied to widths, gaps and
  // font sizes alike: 150 pixels available for a column of 200 give 750. It never falls below 1.
  int64_t kk = 1000;
  if (shrink && highest > 0 && available * 96 / layoutScale < highest)
    kk = std::max<int64_t>(1, available * 96000 / layoutScale / highest);
  auto K = [&](int64_t v) { return v * kk / 1000; };

  // ---- Drawing: columns from right to left.
  const int64_t drawWidth = int64_t{draw.right} - draw.left, drawHeight = int64_t{draw.bottom} - draw.top;
  const int64_t totalK = K(total);
  // The left edge of the whole block of columns. Alignments not listed below keep it at the left
  // of the rectangle.
  int64_t base = draw.left;
  switch (horizontal) {
    case ta::kGeneral:
    case ta::kCentre:
    case ta::kCentreAcross:
      base = draw.left + (drawWidth - totalK) / 2;
      break;
    case ta::kRight:
      base = draw.right - totalK;
      break;
    case ta::kDistributed:
      if (columns.size() == 1) base = draw.left + (drawWidth - totalK) / 2;
      break;
    default:
      break;
  }
  // No parsed colour can equal this, as they are cut to 24 bits, so the first character drawn sets
  // its colour.
  COLORREF color = 0xFFFFFFFF;
  const size_t count = columns.size();
  for (size_t i = 0; i < count; ++i) {
    const Column& column = columns[i];
    int64_t x = base;
    // Later columns lie to the left, so their widths and gaps push this one right; the last column
    // starts at base.
    for (size_t j = i + 1; j < count; ++j) x += K(columns[j].width) + K(g);
    if ((horizontal == ta::kJustify || horizontal == ta::kDistributed) && count > 1)
      x += (drawWidth - totalK) * static_cast<int64_t>(count - i - 1) / static_cast<int64_t>(count - 1);
    const int64_t columnHeight = K(column.height);
    int64_t y = draw.top;
    int32_t v = vertical;
    // A single character has nothing to spread between, so it is centred instead.
    if (v == ta::kVerticalDistributed && column.count == 1) v = ta::kMiddle;
    if (v == ta::kMiddle) y += (drawHeight - columnHeight) / 2;
    if (v == ta::kBottom) y = draw.bottom - columnHeight;
    // Justifying leaves out the last column and those ended by a line feed, like the last line of
    // a paragraph; distributing takes them all.
    const bool spreads = (vertical == ta::kVerticalJustify && i + 1 < count && !column.lineFeed) ||
                         vertical == ta::kVerticalDistributed;
    // The spare height is divided evenly: 43 pixels over 4 slots add 10 before each counted
    // character, and the remaining 3 stay at the bottom.
    const int64_t spread = spreads && column.slots > 0 ? (drawHeight - columnHeight) / std::max(1, column.slots) : 0;
    for (size_t k = 0; k < column.count; ++k) {
      const RunChar& c = runs.chars[column.first + k];
      if (c.lineFeed) continue;
      if (k > 0 && DoubleByte(c.code)) y += spread;
      const int64_t w = std::max<int64_t>(1, K(toDrawing(c.width)));
      const int64_t h = std::max<int64_t>(1, K(toDrawing(c.height)));
      const int32_t turn = GetVerticalGlyphRotation(c.code);
      const POINT offset = GetVerticalGlyphOffset(c.code, cf::gdi::SIZE{static_cast<LONG>(w), static_cast<LONG>(h)});
      int64_t cx = x + (column.width - toDrawing(c.width)) / 2 * kk / 1000 + offset.x;
      // A glyph turned clockwise about its top left corner reaches to the left of it by its
      // height, so the origin moves right by h.
      if (turn) cx += h;
      const int64_t cy = y + offset.y;
      if (!c.hidden) {
        // While measuring, a black box stands for each glyph, and spaces leave nothing.
        if (context.GetMeasuring()) {
          if (!cf::render::IsSpace(c.code))
            dc->FillRect(RECT{static_cast<LONG>(cx), static_cast<LONG>(cy), static_cast<LONG>(cx + w), static_cast<LONG>(cy + h)},
                         std::static_pointer_cast<const cf::gdi::Brush>(cf::gdi::GetStockObject(cf::gdi::BLACK_BRUSH)));
        } else {
          if (c.color != color) {
            color = c.color;
            dc->SetTextColor(color);
          }
          // Half size and shrinking multiply: a superscript at 750 thousandths is made at 0.375 of
          // its size.
          dc->SelectObject(fonts.Get(c.font, fontOf(c), zoom, factorOf(c) * kk / 1000.0, DoubleByte(c.code), turn));
          glyph.clear();
          cf::render::AppendChar(glyph, c.code);
          dc->ExtTextOut(static_cast<LONG>(cx), static_cast<LONG>(cy), cf::gdi::ETO_CLIPPED, &clip, glyph);
        }
      }
      // An underline becomes a line down the column's right edge.
      const RunFont& font = fontOf(c);
      if (font.underline != 0 && !c.hidden && !context.GetMeasuring()) {
        const LONG edge = static_cast<LONG>(x + K(column.width));
        const POINT side[2] = {POINT{edge, static_cast<LONG>(y)}, POINT{edge, static_cast<LONG>(y + h)}};
        // A tenth of the font size, at 12700 EMU a point: 11 points give 13970. A double line gets
        // twice that for its two strokes together.
        const int32_t width = static_cast<int32_t>(font.size * kk / 1000.0 * 12700 / 10);
        DrawShapeOutline(context, side, 2, font.underline == 2 ? 2 * width : width,
                         line_style::kNormal | (font.underline == 2 ? line_style::kDouble : line_style::kSingle),
                         c.color, c.color);
      }
      // Hidden characters advance too, which is how they keep their place.
      y += K(toDrawing(step(c)));
    }
  }
  dc->SetTextColor(0);
  dc->SelectObject(previous);
}
