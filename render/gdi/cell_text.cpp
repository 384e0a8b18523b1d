// The cell text writer: layout at the reference scale, line metrics at the
// drawing scale, then each character put in place.
#include "render/gdi/cell_text.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "render/gdi/geometry.h"
#include "render/gdi/shape_outline.h"
#include "render/gdi/text_runs.h"
#include "render/gdi/vertical_text.h"

namespace {

using cf::gdi::DeviceContext;
using cf::gdi::POINT;
using cf::render::kPi;
using cf::render::ParsedRuns;
using cf::render::RenderFonts;
using cf::render::RunChar;
using cf::render::RunFont;
namespace ta = text_align;

// More copies than a line of any device can hold are never needed.
constexpr int64_t kMostFillCopies = 65536;

// Rounds toward zero for either sign, so 2.7 gives 2 and -2.7 gives -2.
int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

// BreakLines fills the range and lineFeed, Metrics the rest. The range indexes m_runs.chars, so
// characters must not be inserted or erased once lines exist; that is why ExpandFill runs first.
struct Line {
  size_t first = 0, count = 0;  // characters [first, first + count)
  bool lineFeed = false;        // ended by a line feed
  bool super = false, sub = false;
  int64_t height = 0, width = 0;  // drawing scale
  int32_t slots = 0;              // neighbouring pairs with a double-byte character
};

bool IsSuperOrSub(int32_t style) { return (style & (cf::render::kStyleSuper | cf::render::kStyleSub)) != 0; }

// Serves one drawing call: the steps in Run hand their results on through the members, and m_lines
// is only appended to, so a second Run on the same writer would draw the old lines as well.
class CellTextWriter {
 public:
  // The context is held by reference and the units as a view, so both must outlive the writer. A
  // negative indent counts as none.
  CellTextWriter(const RenderContext& context, std::u16string_view units, const RECT& layout, const RECT& draw,
                 int32_t rotation, int32_t vertical, int32_t wrap, int32_t horizontal, int32_t shrink,
                 int32_t indent, const RECT& clip, int32_t escapement)
      : m_context(context),
        m_units(units),
        m_layout(layout),
        m_draw(draw),
        m_rotation(rotation),
        m_vertical(vertical),
        m_wrap(wrap),
        m_horizontal(horizontal),
        m_shrink(shrink),
        m_indent(std::max(0, indent)),
        m_clip(clip),
        m_escapement(escapement),
        m_fonts(context) {}

  // The order matters. ExpandFill needs the widths from Measure and may change the character list,
  // BreakLines fixes the lines and may change m_vertical, Metrics needs those lines to find the
  // shrink factor m_k, and DrawLines uses all of it.
  void Run() {
    m_dc = m_context.GetDC();
    if (!m_dc) return;
    m_runs = cf::render::ParseRuns(m_context, m_units);
    if (m_runs.chars.empty()) return;
    m_zoom = m_context.GetZoom();
    // Kept at 1 or more because ToDrawing and Metrics divide by it.
    m_layoutScale = std::max(1, m_context.GetLayoutScale());
    Measure();
    // True means nested DrawCellText calls have painted everything, each with its own writer, so
    // nothing is left to draw here.
    if (m_runs.fillAt >= 0 && ExpandFill()) return;
    BreakLines();
    Metrics();
    DrawLines();
    m_dc->SetTextColor(0);
  }

 private:
  // ---- Layout, at the reference scale

  const RunFont& FontOf(const RunChar& c) const { return m_runs.fonts[c.font]; }

  // Each character's width and height in its layout font; the digits share
  // a tenth of the width of all ten.
  void Measure() {
    std::u16string text;
    const cf::gdi::HFONT* digitsFont = nullptr;
    cf::gdi::SIZE digits{};
    for (RunChar& c : m_runs.chars) {
      const RunFont& font = FontOf(c);
      // Superscript and subscript are measured in a font of two thirds the size. Their width stays
      // reduced, but the height is scaled back below, so a small character reserves the line
      // height of its full-sized font.
      const double factor = IsSuperOrSub(font.style) ? 2.0 / 3.0 : 1.0;
      const cf::gdi::HFONT& f = m_fonts.Get(c.font, font, m_layoutScale, factor, cf::render::DoubleByteInLayout(c.code), 0);
      m_dc->SelectObject(f);
      cf::gdi::SIZE size;
      // A line feed takes the height of a space and no width, so a line holding nothing else still
      // has a height.
      if (c.lineFeed) {
        m_dc->GetTextExtentPoint32(u" ", &size);
        size.cx = 0;
      } else if (c.code >= U'0' && c.code <= U'9') {
        // Measured once for each font the digits come in.
        if (digitsFont != &f) {
          m_dc->GetTextExtentPoint32(u"0123456789", &digits);
          // Integer division: ten digits 73 wide together give 7 each. Equal widths keep columns
          // of numbers aligned.
          digits.cx /= 10;
          digitsFont = &f;
        }
        size = digits;
      } else {
        text.clear();
        cf::render::AppendChar(text, c.code);
        m_dc->GetTextExtentPoint32(text, &size);
      }
      c.width = size.cx;
      // A measured height of 12 in the reduced font counts as 18.
      c.height = IsSuperOrSub(font.style) ? size.cy * 3 / 2 : size.cy;
    }
  }

  // Widened before the subtraction, so far-apart edges can't overflow 32 bits.
  int64_t LayoutWidth() const { return int64_t{m_layout.right} - m_layout.left; }
  int64_t LayoutHeight() const { return int64_t{m_layout.bottom} - m_layout.top; }

  // One indent step is the size of the first font turned into pixels, truncated before it is
  // multiplied, so the steps are equal. At resolution 96 and size 11 a step is 14 (from 14.67),
  // and an indent of 2 gives 28.
  int64_t IndentWidth() const {
    return static_cast<int64_t>(std::trunc(m_context.GetHorizontalResolution() * DefaultSize() / 72.0)) * m_indent;
  }
  double DefaultSize() const { return m_runs.fonts.front().size; }

  // 90 counts as rising and 180 as falling, so the upright columns share the baseline length and
  // font turn of the slanted text, though DrawLines places them separately.
  bool Rising() const { return m_rotation >= 1 && m_rotation <= 90; }
  bool Falling() const { return m_rotation >= 91 && m_rotation <= 180; }

  // The fill repetition: the character repeated to fill the rest of its
  // line. True when the text was drawn in two pieces already.
  bool ExpandFill() {
    const size_t at = static_cast<size_t>(m_runs.fillAt);
    // The search stops at line feeds on both sides, so only the hard line that holds the fill
    // character is measured against the cell width.
    size_t begin = at, end = at;
    while (begin > 0 && !m_runs.chars[begin - 1].lineFeed) --begin;
    while (end < m_runs.chars.size() && !m_runs.chars[end].lineFeed) ++end;
    int64_t others = 0;
    for (size_t i = begin; i < end; ++i)
      if (i != at) others += m_runs.chars[i].width;
    // At least 1, as it is the divisor below.
    const int64_t fillWidth = std::max<int32_t>(1, m_runs.chars[at].width);
    const int64_t available = LayoutWidth() - IndentWidth();
    // Division truncates toward zero, which makes three cases. With 100 available and a fill width
    // of 7, others of 40 give 8 copies, others of 103 give 0 and others of 110 give -1.
    const int64_t count = std::min(kMostFillCopies, (available - others) / fillWidth);
    const RunChar fill = m_runs.chars[at];
    // At general, left or right alignment the text is split at the fill and drawn by two nested
    // calls, left and right aligned. Other alignments repeat the character in place below.
    if (count >= 1 && (m_horizontal == ta::kGeneral || m_horizontal == ta::kLeft || m_horizontal == ta::kRight)) {
      // The text up to the copies at the left, the rest on its own at the
      // right: a currency sign stands left and the number right.
      std::u16string head(m_units.substr(0, fill.unit > 0 ? fill.unit - 1 : 0));
      // The head stops one unit short of the fill character's own position, and the copies are
      // appended there as ordinary characters.
      for (int64_t i = 0; i < count; ++i) cf::render::AppendChar(head, fill.code);
      head.push_back(0);
      // The tail is parsed on its own, so it must open with the font, colour and number flag that
      // were in force at the fill character; otherwise they would be lost with the head.
      std::u16string tail = cf::render::FontHeader(FontOf(fill), fill.color, m_runs.numberFlag);
      // The start is capped at the length because substr throws when it begins past the end.
      tail += m_units.substr(std::min<size_t>(m_units.size(), fill.unit + fill.units));
      tail.push_back(0);
      const int32_t rotation = m_rotation;
      DrawCellText(m_context, head.data(), static_cast<int32_t>(head.size() * 2), m_layout, m_draw, rotation,
                   m_vertical, m_wrap, ta::kLeft, m_shrink, m_indent, m_clip, m_escapement);
      DrawCellText(m_context, tail.data(), static_cast<int32_t>(tail.size() * 2), m_layout, m_draw, rotation,
                   m_vertical, m_wrap, ta::kRight, m_shrink, m_indent, m_clip, m_escapement);
      return true;
    }
    // The original becomes the first copy, so 8 copies insert 7 more. The copies carry the
    // measured width and height with them, and no second Measure is needed.
    if (count >= 1) {
      RunChar copy = fill;
      copy.fill = false;
      m_runs.chars[at] = copy;
      m_runs.chars.insert(m_runs.chars.begin() + static_cast<std::ptrdiff_t>(at) + 1, static_cast<size_t>(count - 1),
                          copy);
    } else if (count < 0) {
      // The other characters overrun the line by at least one fill width, so the fill character
      // gives up its place.
      m_runs.chars.erase(m_runs.chars.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      m_runs.chars[at].fill = false;  // the character stays once
    }
    m_runs.fillAt = -1;
    return false;
  }

  // The available width along a rotated baseline for a line of a height.
  int64_t RotatedAvailable(int64_t height) const {
    // Finds how long a baseline can be before its rise plus the upright part of the line height
    // exceeds the layout height. At 30 degrees, layout height 100 and line height 20, (100 -
    // 17.32) / 0.5 gives 165. Call it only for rotations 1 to 180, where the sine isn't zero.
    const double theta = (Rising() ? m_rotation : m_rotation - 90) * kPi / 180.0;
    return static_cast<int64_t>(std::trunc((LayoutHeight() - height * std::cos(theta)) / std::sin(theta)));
  }

  void BreakLines() {
    // Justify and distributed in either direction wrap even when the wrap flag is off, since they
    // need lines to spread.
    const bool wrapping = m_wrap || m_horizontal == ta::kJustify || m_horizontal == ta::kDistributed ||
                          m_vertical == ta::kVerticalJustify || m_vertical == ta::kVerticalDistributed;
    const int64_t indent = IndentWidth();
    const bool rotated = Rising() || Falling();
    const size_t n = m_runs.chars.size();
    for (size_t start = 0; start < n;) {
      int64_t running = indent, height = 0;
      const cf::render::LineEnd end = cf::render::FindLineEnd(
          m_runs.chars, start, wrapping,
          [&](const RunChar& c) {
            // A character that raises the line shortens a rotated line.
            const int64_t available = rotated ? RotatedAvailable(std::max<int64_t>(height, c.height))
                                              : LayoutWidth() - indent;
            // The comparison is strict: a character that ends exactly at the edge still fits.
            return running + c.width > available;
          },
          [&](const RunChar& c) {
            running += c.width;
            height = std::max<int64_t>(height, c.height);
          },
          cf::render::DoubleByteInLayout);
      Line line;
      line.first = start;
      line.count = end.end - start;
      line.lineFeed = end.lineFeed;
      m_lines.push_back(line);
      // The next line starts where this one ended, so the loop finishes only if FindLineEnd
      // returns an end beyond start.
      start = end.end;
    }
    // With wrap on, spaces at the very end of the text leave the last line's range, so they don't
    // shift centred or right-aligned text. The count can fall to 0.
    if (m_wrap && !m_lines.empty()) {
      Line& last = m_lines.back();
      while (last.count > 0 && cf::render::IsSpace(m_runs.chars[last.first + last.count - 1].code)) --last.count;
    }
    if (m_lines.size() > 1 && m_vertical == ta::kBottom) {
      int64_t firstHeight = 0;
      for (size_t k = 0; k < m_lines[0].count; ++k) firstHeight = std::max<int64_t>(firstHeight, Char(m_lines[0], k).height);
      // When the cell is no taller than four thirds of the first line, bottom alignment would
      // leave mainly the last line in view, so the text is set from the top. With a first line of
      // 18, a cell height of 24 switches (72 <= 72) and 25 doesn't.
      if (LayoutHeight() * 3 <= firstHeight * 4) m_vertical = ta::kTop;
    }
  }

  const RunChar& Char(const Line& line, size_t k) const { return m_runs.chars[line.first + k]; }

  // ---- Metrics, at the drawing scale

  int64_t ToDrawing(int64_t v) const { return v * m_zoom * 96 / m_layoutScale / 100; }
  // Applies the shrink factor, held in thousandths: at m_k 800 a length of 100 becomes 80. It
  // takes values already at the drawing scale.
  int64_t K(int64_t v) const { return v * m_k / 1000; }
  // A distance in three-hundredths of an inch at the current zoom. Adding 0.9 before truncation
  // rounds up nearly every fraction: at resolution 96 and zoom 100, 5 parts give 1.6 + 0.9, so 2.
  int64_t Gap(int64_t parts) const {
    return static_cast<int64_t>(
        std::trunc(m_context.GetVerticalResolution() * parts * m_zoom / 100 / 300.0 + 0.9));
  }

  void Metrics() {
    int64_t widest = 0;
    m_total = 0;
    for (Line& line : m_lines) {
      for (size_t k = 0; k < line.count; ++k) {
        const RunChar& c = Char(line, k);
        // Converted character by character, the way DrawLines converts each advance, so truncation
        // affects the sum and the drawn positions alike. At layout scale 96 and zoom 150 a width
        // of 10 becomes 15.
        line.width += ToDrawing(c.width);
        line.height = std::max(line.height, ToDrawing(c.height));
        const int32_t style = FontOf(c).style;
        if (style & cf::render::kStyleSuper) line.super = true;
        if (style & cf::render::kStyleSub) line.sub = true;
        // A pair counts when either side is double-byte. DrawLines uses the same test to hand out
        // the gaps, so the two must stay alike.
        if (k + 1 < line.count &&
            (cf::render::DoubleByteInLayout(c.code) || cf::render::DoubleByteInLayout(Char(line, k + 1).code)))
          ++line.slots;
      }
      // Each kind adds a fifth for the shifted characters, and the two compound: a height of 100
      // becomes 120 with one kind and 144 with both.
      if (line.super) line.height += line.height * 2 / 10;
      if (line.sub) line.height += line.height * 2 / 10;
      widest = std::max(widest, line.width);
      m_total += line.height;
    }
    m_total += static_cast<int64_t>(m_lines.size() - 1) * Gap(6);
    // Shrink to fit: the widest line into the available width.
    const bool rotated = Rising() || Falling();
    // On a rotated baseline the first line's height alone sets the length available to all lines.
    int64_t available = rotated ? RotatedAvailable(m_lines.empty() ? 0 : MaxLayoutHeight(m_lines[0]))
                                : LayoutWidth() - IndentWidth();
    m_available = available * m_zoom / 100;
    m_k = 1000;
    // Available 80 at layout scale 96 against a widest line of 100 gives m_k 800. One factor
    // serves every line, so sizes stay in proportion. The floor of 1 keeps the font factor above
    // zero, and the test on widest avoids a division by zero.
    if (m_shrink && widest > 0 && m_available * 96 / m_layoutScale < widest)
      m_k = std::max<int64_t>(1, m_available * 96000 / m_layoutScale / widest);
  }

  // In layout units, unlike Line::height, because RotatedAvailable sets it against the layout
  // height. An empty line gives 0.
  int64_t MaxLayoutHeight(const Line& line) const {
    int64_t h = 0;
    for (size_t k = 0; k < line.count; ++k) h = std::max<int64_t>(h, Char(line, k).height);
    return h;
  }

  // ---- Drawing

  // The escapement of the drawing fonts, from the rotation.
  int32_t FontEscapement() const {
    // Rising text gets a negative angle and falling text a positive one: rotation 45 gives -45 and
    // rotation 135 gives 45. Upright text passes on the caller's escapement.
    if (Rising()) return -m_rotation;
    if (Falling()) return m_rotation - 90;
    return m_escapement;
  }

  int32_t EffectiveHorizontal() const {
    switch (m_horizontal) {
      case ta::kGeneral:
        // General alignment depends on the content: text parsed with the number flag goes right,
        // other text left.
        return m_runs.numberFlag ? ta::kRight : ta::kLeft;
      case ta::kFill:
        return ta::kLeft;
      case ta::kCentreAcross:
        return ta::kCentre;
      case 8:
        return ta::kDistributed;
      default:
        return m_horizontal;
    }
  }

  // The left edge of line i of n when the text stands turned by 90 (up) or
  // 180 (down) degrees: lines are columns across the cell.
  int64_t ColumnOffset(size_t i, size_t n) const {
    const int64_t W = int64_t{m_draw.right} - m_draw.left, T = K(m_total);
    // Columns share the total height equally, whatever the heights of the single lines. n must be
    // at least 1.
    const int64_t per = T / static_cast<int64_t>(n);
    const int64_t ii = static_cast<int64_t>(i), nn = static_cast<int64_t>(n);
    int32_t h = EffectiveHorizontal();
    // A single line has nothing to spread between, so justify and distributed become plain
    // placements here. This also keeps the divisions by nn - 1 below from meeting zero.
    if (n == 1 && h == ta::kJustify) h = m_rotation == 90 ? ta::kLeft : ta::kRight;
    if (n == 1 && h == ta::kDistributed) h = ta::kCentre;
    if (m_rotation == 90) {
      switch (h) {
        case ta::kLeft:
          return per * ii;
        case ta::kCentre:
          // With W 200, T 60 and three lines, per is 20 and the columns start at 70, 90 and 110.
          return W / 2 - T / 2 + per * ii;
        case ta::kJustify:
        case ta::kDistributed:
          // The first column starts at the left edge and the last ends at the right: W 200 and per
          // 20 give 0, 90 and 180.
          return ((W - per) / (nn - 1)) * ii;
        default:
          return W - T + per * ii;
      }
    }
    // Text running down has its glyph tops at the right, so an offset marks a column's right edge
    // and the first line stands rightmost. The centred example of W 200, T 60 and three lines
    // gives 130, 110 and 90.
    switch (h) {
      case ta::kCentre:
        return W / 2 - T / 2 + (nn - ii) * per;
      case ta::kRight:
        return W - T + (nn - ii) * per;
      case ta::kJustify:
      case ta::kDistributed:
        return W - ((W - per) / (nn - 1)) * ii;
      default:
        return (nn - ii) * per;
    }
  }

  void DrawLines() {
    const int64_t drawWidth = int64_t{m_draw.right} - m_draw.left;
    const int64_t drawHeight = int64_t{m_draw.bottom} - m_draw.top;
    const size_t n = m_lines.size();
    const int32_t h = EffectiveHorizontal();
    // Vertical placement of the block (rotation 0).
    int64_t top = m_draw.top;
    int64_t spread = 0;  // between lines, for justify and distributed
    // Negative when the block is taller than the cell. Middle alignment then starts above the cell
    // and overflows equally at both ends, while bottom alignment overflows at the top.
    const int64_t free = drawHeight - K(m_total);
    int32_t v = m_vertical;
    // One distributed line is centred, whereas one justified line stays at the top.
    if (v == ta::kVerticalDistributed && n == 1) v = ta::kMiddle;
    if (v == ta::kMiddle) top += free / 2;
    if (v == ta::kBottom) top = m_draw.bottom - K(m_total);
    if ((v == ta::kVerticalJustify || v == ta::kVerticalDistributed) && n > 1) spread = free / static_cast<int64_t>(n - 1);
    const int64_t g5 = Gap(5);
    const double escapementAngle = m_escapement * kPi / 180.0;
    const POINT centre{(m_draw.left + m_draw.right) / 2, (m_draw.top + m_draw.bottom) / 2};

    int64_t lineTop = top, lineOffset = 0;
    // No colour of three 8-bit parts has this value, so the first character drawn sets the text
    // colour.
    COLORREF color = 0xFFFFFFFF;
    for (size_t li = 0; li < n; ++li) {
      const Line& line = m_lines[li];
      if (li > 0) {
        // lineTop places upright lines and takes in the spread. lineOffset places slanted lines
        // and leaves it out, so those keep their plain distance.
        const int64_t step = K(m_lines[li - 1].height) + g5;
        lineTop += step + spread;
        lineOffset += step;
      }
      const int64_t lineHeight = K(line.height);
      const int64_t lineWidth = K(line.width);
      // Where the line starts along its baseline, and the spread of its gaps.
      int64_t x = m_draw.left;
      int64_t gapSpread = 0;
      const bool turned = m_rotation == 90 || m_rotation == 180;
      if (m_rotation == 0) {
        x += static_cast<int64_t>(std::trunc(m_context.GetHorizontalResolution() * DefaultSize() * m_zoom / 100.0 / 72.0)) *
             m_indent;
        // Justify leaves the last line and any line ended by a line feed unstretched; distributed
        // stretches those too.
        const bool spreads = (h == ta::kJustify && li + 1 < n && !line.lineFeed) || h == ta::kDistributed;
        if (h == ta::kCentre || (h == ta::kDistributed && line.slots == 0)) x += (drawWidth - lineWidth) / 2;
        // Replaces x, so the indent has no effect on right-aligned text.
        if (h == ta::kRight) x = m_draw.right - lineWidth;
        // A width of 200 with a line of 170 and 4 slots puts 7 into each gap; the remaining 2 stay
        // at the right.
        if (spreads && line.slots > 0) gapSpread = (drawWidth - lineWidth) / std::max(1, line.slots);
      }
      if (turned) gapSpread = 0;
      // p is the distance travelled along the baseline. Rising text starts at the bottom, so top
      // alignment pushes it to the far end; falling text starts at the top, so there bottom
      // alignment does.
      int64_t p = 0;
      if (Rising()) {
        if (m_vertical == ta::kTop) p = m_available - lineWidth;
        if (m_vertical == ta::kMiddle || m_vertical == ta::kVerticalDistributed) p = (m_available - lineWidth) / 2;
      } else if (Falling()) {
        if (m_vertical == ta::kMiddle || m_vertical == ta::kVerticalDistributed) p = (m_available - lineWidth) / 2;
        if (m_vertical == ta::kBottom) p = m_available - lineWidth;
      }
      const double theta = (Rising() ? m_rotation : m_rotation - 90) * kPi / 180.0;
      // The angle between a falling baseline and the vertical, which is why sine gives the
      // horizontal part below and cosine the vertical. Rotation 120 slopes 30 degrees and gives 60
      // here.
      const double phi = (180 - m_rotation) * kPi / 180.0;
      const int64_t column = turned ? ColumnOffset(li, n) : 0;
      bool underlining = false;
      POINT underlineFrom{};
      int32_t underlineKind = 0;
      double underlineSize = 0;
      COLORREF underlineColour = 0;
      // Ends the open underline at the given point, or does nothing if none is open. The state is
      // cleared before the measuring test, so measuring leaves no underline pending.
      auto flushUnderline = [&](POINT to) {
        if (!underlining) return;
        underlining = false;
        if (m_context.GetMeasuring()) return;
        const POINT segment[2] = {underlineFrom, to};
        const int32_t width = static_cast<int32_t>(underlineSize * 12700 / 10);
        DrawShapeOutline(m_context, segment, 2, underlineKind == 2 ? 2 * width : width,
                         line_style::kNormal | (underlineKind == 2 ? line_style::kDouble : line_style::kSingle),
                         underlineColour, underlineColour);
      };
      POINT lastEnd{};
      for (size_t k = 0; k < line.count; ++k) {
        const RunChar& c = Char(line, k);
        if (c.lineFeed) continue;
        const RunFont& font = FontOf(c);
        // At least 1, so each character moves p forward even at tiny zooms.
        const int64_t w = std::max<int64_t>(1, K(ToDrawing(c.width)));
        const int64_t ch = std::max<int64_t>(1, K(ToDrawing(c.height)));
        // The break skips the rest of the line only; the flushes after the loop still put out what
        // was gathered.
        if (m_shrink && (turned ? p > drawHeight : m_rotation == 0 && x + p >= m_draw.right)) break;
        // The character's top left.
        int64_t offset = 0;
        // Superscripts stay at the top of the line and other characters rest on its bottom. If the
        // line has subscripts, the rest are lifted by a fifth of its height so that the subscripts
        // hang lower: unshrunk, a line of 30 and a character of 20 give 10, or 4 with the lift.
        if (!(font.style & cf::render::kStyleSuper)) {
          offset = lineHeight - ch;
          if (line.sub && !(font.style & cf::render::kStyleSub)) offset -= line.height * 2 / 10;
        }
        int64_t cx = 0, cy = 0;
        // The direction along the baseline and down the glyphs.
        double ux = 1, uy = 0;
        if (m_rotation == 0) {
          cx = x + p;
          cy = lineTop + offset;
        } else if (m_rotation == 90) {
          cx = m_draw.left + column;
          cy = m_draw.bottom - p;
          ux = 0;
          uy = -1;
        } else if (m_rotation == 180) {
          cx = m_draw.left + column;
          // The baseline is laid out backwards from the bottom edge, so p equal to m_available
          // ends exactly there.
          cy = m_draw.bottom - m_available + p;
          ux = 0;
          uy = 1;
        } else if (Rising()) {
          // Later lines move along the cell's bottom edge. The distance is divided by the sine so
          // that the lines stay lineOffset apart at right angles: at 30 degrees, 20 becomes 40.
          cx = m_draw.left + Trunc(lineOffset / std::sin(theta)) + Trunc(std::cos(theta) * p);
          cy = m_draw.bottom - Trunc(lineHeight * std::cos(theta)) - Trunc(std::sin(theta) * p);
          ux = std::cos(theta);
          uy = -std::sin(theta);
        } else {
          // Anchored at the lower right corner, where a baseline of length m_available ends. Later
          // lines move left; phi is below 90 degrees here, so the cosine isn't zero.
          cx = m_draw.right - Trunc(m_available * std::sin(phi)) - Trunc(lineOffset / std::cos(phi)) +
               Trunc(std::sin(phi) * p);
          cy = m_draw.bottom - Trunc(m_available * std::cos(phi)) - Trunc(lineHeight * std::sin(phi)) +
               Trunc(std::cos(phi) * p);
          ux = std::sin(phi);
          uy = std::cos(phi);
        }
        POINT at{static_cast<LONG>(cx), static_cast<LONG>(cy)};
        // The bottom of the line under this character, for its underline.
        const double dx = -uy, dy = ux;  // down the glyphs
        const int64_t baseTop = m_rotation == 0 ? lineTop : 0;
        // Upright underlines sit at the bottom of the line, not of the character, so mixed font
        // sizes share one level.
        POINT bottomStart = m_rotation == 0 ? POINT{at.x, static_cast<LONG>(baseTop + lineHeight)}
                                            : POINT{at.x + Trunc(dx * lineHeight), at.y + Trunc(dy * lineHeight)};
        POINT bottomEnd{bottomStart.x + Trunc(ux * w), bottomStart.y + Trunc(uy * w)};
        const bool escaped = m_rotation == 0 && m_escapement != 0;
        if (escaped) {
          // Turned about the drawing rectangle's centre.
          auto turn = [&](POINT q) {
            // A point on the centre itself has r 0, so whatever angle LineAngle gives for it
            // doesn't matter.
            const double r = std::hypot(static_cast<double>(q.x) - centre.x, static_cast<double>(q.y) - centre.y);
            const double a = LineAngle(centre, q) + escapementAngle;
            return POINT{centre.x + Trunc(r * std::cos(a)), centre.y + Trunc(r * std::sin(a))};
          };
          at = turn(at);
          bottomStart = turn(bottomStart);
          bottomEnd = turn(bottomEnd);
        }
        if (!c.hidden) {
          if (m_context.GetMeasuring()) {
            // PaintBox counts its turn the other way round from escapementAngle, hence the minus
            // sign.
            if (!cf::render::IsSpace(c.code)) PaintBox(at, w, ch, ux, uy, escaped ? -escapementAngle : 0.0);
          } else {
            const double factor = IsSuperOrSub(font.style) ? 2.0 / 3.0 * m_k / 1000.0 : m_k / 1000.0;
            const cf::gdi::HFONT& f =
                m_fonts.Get(c.font, font, m_zoom, factor, cf::render::DoubleByteInDrawing(c), FontEscapement());
            // Turned characters each need their own x and y, so they can't be gathered into one
            // call with advances.
            if (escaped || m_rotation != 0) {
              FlushRun(color);
              if (c.color != color) {
                color = c.color;
                m_dc->SetTextColor(color);
              }
              m_dc->SelectObject(f);
              std::u16string glyph;
              cf::render::AppendChar(glyph, c.code);
              if (escaped)
                m_dc->TextOut(at.x, at.y, glyph);
              else
                m_dc->ExtTextOut(at.x, at.y, cf::gdi::ETO_CLIPPED, &m_clip, glyph);
            } else {
              // Upright characters of one font, colour and height go out in
              // one call, each at its own place.
              if (!m_run.text.empty() && (m_run.font != &f || m_run.color != c.color || m_run.y != at.y))
                FlushRun(color);
              if (m_run.text.empty()) {
                // Only the address is kept, so the object returned by m_fonts.Get must stay in
                // place until FlushRun has used it.
                m_run.font = &f;
                m_run.color = c.color;
                m_run.x = at.x;
                m_run.y = at.y;
              } else {
                // The previous advance is corrected to the real distance once the next position is
                // known, which takes in any justified gap: width 10 and gap 7 give 17.
                m_run.dx[m_run.lastUnit] = at.x - m_run.lastX;
              }
              m_run.lastUnit = m_run.text.size();
              m_run.lastX = at.x;
              cf::render::AppendChar(m_run.text, c.code);
              // ExtTextOut reads one advance for each UTF-16 unit. A character of two units
              // carries its width on the first and 0 on the second.
              m_run.dx.resize(m_run.text.size(), 0);
              m_run.dx[m_run.lastUnit] = static_cast<INT>(w);
            }
          }
        } else {
          // A hidden character still takes its width but isn't drawn, and it ends the run and,
          // below, the underline.
          FlushRun(color);
        }
        // Underlines run from the first character of their run to the end
        // of the last.
        if (font.underline != 0 && !c.hidden) {
          // A change of kind or colour starts a new underline; a change of font size alone
          // doesn't, so the first character sets the thickness. Justified gaps inside the run are
          // underlined too.
          if (!underlining || underlineKind != font.underline || underlineColour != c.color) {
            flushUnderline(lastEnd);
            underlining = true;
            underlineFrom = bottomStart;
            underlineKind = font.underline;
            underlineSize = font.size * m_k / 1000.0;
            underlineColour = c.color;
          }
        } else {
          flushUnderline(lastEnd);
        }
        lastEnd = bottomEnd;
        p += w;
        const bool doubleHere = cf::render::DoubleByteInLayout(c.code);
        const bool doubleNext = k + 1 < line.count && cf::render::DoubleByteInLayout(Char(line, k + 1).code);
        if (gapSpread != 0 && k + 1 < line.count && (doubleHere || doubleNext)) p += gapSpread;
      }
      // Both are flushed before the next line moves the position, so neither a run nor an
      // underline spans two lines.
      FlushRun(color);
      flushUnderline(lastEnd);
    }
  }

  // Draws the characters gathered for one call.
  void FlushRun(COLORREF& color) {
    if (m_run.text.empty()) return;
    if (m_run.color != color) {
      color = m_run.color;
      m_dc->SetTextColor(color);
    }
    m_dc->SelectObject(*m_run.font);
    m_dc->ExtTextOut(m_run.x, m_run.y, cf::gdi::ETO_CLIPPED, &m_clip, m_run.text, m_run.dx.data());
    m_run.text.clear();
    m_run.dx.clear();
  }

  // The measuring form of a character: a black box of its size.
  void PaintBox(POINT at, int64_t w, int64_t h, double ux, double uy, double turn) {
    const cf::gdi::HBRUSH black =
        std::static_pointer_cast<const cf::gdi::Brush>(cf::gdi::GetStockObject(cf::gdi::BLACK_BRUSH));
    // Exact comparison works because DrawLines assigns 1 and 0 directly for upright text.
    if (ux == 1 && uy == 0 && turn == 0) {
      m_dc->FillRect(RECT{at.x, at.y, static_cast<LONG>(at.x + w), static_cast<LONG>(at.y + h)}, black);
      return;
    }
    // A turn replaces the passed direction. y grows downward, so a positive turn leans the box
    // upward to the right.
    if (turn != 0) {
      ux = std::cos(turn);
      uy = -std::sin(turn);
    }
    const double dx = -uy, dy = ux;
    // The corners follow the outline in order: top left, along the baseline, down the glyph and
    // back. The null pen below keeps the box from growing by a border.
    const POINT q[4] = {at, POINT{at.x + Trunc(ux * w), at.y + Trunc(uy * w)},
                        POINT{at.x + Trunc(ux * w + dx * h), at.y + Trunc(uy * w + dy * h)},
                        POINT{at.x + Trunc(dx * h), at.y + Trunc(dy * h)}};
    cf::render::Selected<cf::gdi::HBRUSH> brush(*m_dc, black);
    cf::render::Selected<cf::gdi::HPEN> pen(
        *m_dc, std::static_pointer_cast<const cf::gdi::Pen>(cf::gdi::GetStockObject(cf::gdi::NULL_PEN)));
    m_dc->Polygon(q, 4);
  }

  const RenderContext& m_context;
  std::u16string_view m_units;
  RECT m_layout, m_draw;
  int32_t m_rotation, m_vertical, m_wrap, m_horizontal, m_shrink, m_indent;
  RECT m_clip;
  int32_t m_escapement;
  RenderFonts m_fonts;
  DeviceContext* m_dc = nullptr;
  ParsedRuns m_runs;
  std::vector<Line> m_lines;
  // m_zoom is in percent and is multiplied before the division by 100.
  int32_t m_zoom = 100, m_layoutScale = 96;
  int64_t m_total = 0, m_available = 0, m_k = 1000;
  // Characters waiting for one ExtTextOut call: the origin is the first character's place, and
  // lastUnit and lastX belong to the latest one, whose advance may still change.
  struct PendingRun {
    const cf::gdi::HFONT* font = nullptr;
    COLORREF color = 0;
    LONG x = 0, y = 0, lastX = 0;
    size_t lastUnit = 0;
    std::u16string text;
    std::vector<INT> dx;
  } m_run;
};

// The units of a text given with its byte length (terminator included);
// the reading stops at a 0 unit outside a face name.
std::u16string_view Units(const char16_t* text, int32_t byteLength) {
  // Fewer than two units leave at most the terminator, so the text is empty. 10 bytes give 4
  // units.
  if (!text || byteLength < 4) return {};
  return std::u16string_view(text, static_cast<size_t>(byteLength / 2 - 1));
}

}  // namespace

void DrawCellText(const RenderContext& context, const char16_t* text, int32_t byteLength, const RECT& layout,
                  const RECT& draw, int32_t rotation, int32_t vertical, int32_t wrap, int32_t horizontal,
                  int32_t shrink, int32_t indent, const RECT& clip, int32_t escapement) {
  const std::u16string_view units = Units(text, byteLength);
  if (units.empty() || !context.GetDC()) return;
  // Tested before the range check below, which would turn the stacked code 255 into 0.
  if (rotation == text_align::kStacked) {
    DrawVerticalText(context, text, byteLength, layout, draw, rotation, vertical, wrap, horizontal, shrink, indent,
                     clip);
    return;
  }
  if (rotation < 0 || rotation > 180) rotation = 0;
  // The writer selects many fonts, so the caller's font is kept and selected again afterwards. The
  // nested calls from ExpandFill do the same for themselves.
  const cf::gdi::HFONT previous = context.GetDC()->GetCurrentFont();
  CellTextWriter(context, units, layout, draw, rotation, vertical, wrap, horizontal, shrink, indent, clip, escapement)
      .Run();
  context.GetDC()->SelectObject(previous);
}

void DrawTextOnDC(RenderContext& context, cf::gdi::DeviceContext* dc, const char16_t* text, int32_t byteLength,
                  const RECT& layout, const RECT& draw, int32_t rotation, int32_t vertical, int32_t wrap,
                  int32_t horizontal, int32_t shrink, int32_t indent, const RECT& clip) {
  cf::gdi::DeviceContext* kept = context.GetDC();
  // The previous device context must come back after the call, because later drawing through the
  // same context would otherwise go to dc.
  context.SetDC(dc);
  DrawCellText(context, text, byteLength, layout, draw, rotation, vertical, wrap, horizontal, shrink, indent, clip, 0);
  context.SetDC(kept);
}
