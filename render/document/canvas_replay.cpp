// The canvas replay: one chain of canvas records turned back into drawing.
// The records are a drawing language in which a figure ends only when the
// next one begins: points gather into a polyline until a figure of another
// kind starts, a text rectangle waits for its texts, a shape for its fill.
// The replay keeps that pending state and draws it in a fixed order:
// polyline, text, shape.
#include <algorithm>
#include <cmath>

#include "platform/gdi/device_context.h"
#include "render/gdi/cell_text.h"
#include "render/gdi/preset_shape.h"
#include "render/gdi/shape_fill.h"
#include "render/gdi/shape_outline.h"
#include "render/document/page_frame.h"
#include "render/view/xls_view.h"

using namespace cf::render;
using namespace cf::render::canvas_field;

namespace {

// The replay's buffers: points between two flushes, units of one text.
constexpr size_t kMostPoints = 4096;
// A text that would carry the total past this count is dropped whole, not cut.
constexpr size_t kMostTextUnits = 65535;
// The most tiles a picture repeats across or down.
constexpr int32_t kMostRepeats = 1000;
// The fill style a shape starts with; it stays in force when the shape is flushed before a fill
// record reaches it.
constexpr uint32_t kNoFill = 6;

// One piece of a polyline: the line settings of the LineTo that began it,
// its first point and the arrow at that point.
struct PathEntry {
  int32_t lineStyle = 0, weight = 0;
  uint32_t fore = 0, back = 0;
  int32_t arrow = 0;
  // An index into the replay's points, not a coordinate. The piece runs to the next entry's first,
  // so neighbouring pieces share that point.
  size_t first = 0;
  // Compares the line settings and leaves the arrows to the LineTo case, where an arrow starts a
  // new piece even if the settings agree.
  bool SameLine(const CanvasRecord& r) const {
    return lineStyle == r.I32(kLineStyle) && weight == r.I32(kLineWeight) && fore == r.U32(kLineFore) &&
           back == r.U32(kLineBack);
  }
};

// The arrow is passed apart from the record because a LineTo's own arrow stands at its far end,
// while an entry holds the arrow at its start.
PathEntry EntryOf(const CanvasRecord& r, size_t first, int32_t arrow) {
  return PathEntry{r.I32(kLineStyle), r.I32(kLineWeight), r.U32(kLineFore), r.U32(kLineBack), arrow, first};
}

// The adjust value of a canvas shape from its adjust length: the length
// within its bound, as a part of a reference side in 1/21600.
int32_t ShapeAdjust(int32_t type, int64_t a, int64_t w, int64_t h) {
  const int64_t m = std::max<int64_t>(std::min(w, h), 1);
  int64_t most = 0, reference = 0;
  switch (type) {
    case 3: case 7: most = w; reference = w; break;
    case 8: case 82: most = w / 2; reference = w; break;
    case 11: case 13: case 26: case 34: case 83: case 94: case 131: most = m / 2; reference = m; break;
    case 73: most = m; reference = m; break;
    case 74: most = h; reference = h; break;
    case 90: case 91: most = h / 2; reference = h; break;
    case 95: most = m / 4; reference = m; break;
    default: return 0;
  }
  // A negative width or height can make the bound negative; it then counts as 0, which keeps the
  // clamp's range valid.
  a = std::clamp<int64_t>(a, 0, std::max<int64_t>(most, 0));
  // For type 11 with w = 1000, h = 400 and a = 100, the reference is 400 and 100 * 216 / 400 * 100
  // gives 5400, a quarter of 21600. Dividing before the last factor makes every result a multiple
  // of 100.
  return Clamp32(a * 216 / std::max<int64_t>(reference, 1) * 100);
}

// Draws the pieces of a polyline: each from its first point to the next
// piece's, as an outline, or as a line with its ends where arrows stand.
void DrawPathSegments(cf::gdi::DeviceContext* dc, RenderContext& context, const std::vector<PathEntry>& paths,
                      size_t count, const std::vector<cf::gdi::POINT>& points) {
  // The entry at index count is just an end marker: it supplies the last piece's end point and end
  // arrow and is not drawn itself.
  for (size_t i = 0; i < count && i + 1 < paths.size(); ++i) {
    const PathEntry& entry = paths[i];
    const PathEntry& end = paths[i + 1];
    if (entry.lineStyle == 0 && entry.arrow == 0 && end.arrow == 0) continue;
    // With no points the subtraction wraps round to a huge value, but first is then 0 and the next
    // test skips the piece.
    const size_t first = std::min(entry.first, points.size()), last = std::min(end.first, points.size() - 1);
    if (first >= points.size() || last < first) continue;
    // A later piece's start arrow is the end arrow of the piece before it and was drawn there, so
    // the first piece alone draws a head.
    const bool head = i == 0 && entry.arrow != 0;
    if (!head && end.arrow == 0) {
      DrawShapeOutline(context, points.data() + first, static_cast<int32_t>(last - first + 1), entry.weight,
                       static_cast<uint32_t>(entry.lineStyle), entry.fore, entry.back);
      continue;
    }
    // The replay begins a new piece at every arrow, so an arrowed piece has two points. It can
    // have one when the point buffer was full or a MoveTo stood alone; there is no line to draw
    // then.
    if (first + 1 >= points.size()) continue;
    ViewShape line;
    line.kind = 1;
    line.line = std::make_unique<ShapeLine>();
    line.line->width = entry.weight;
    line.line->style = static_cast<uint32_t>(entry.lineStyle);
    line.line->foreColor = entry.fore;
    line.line->backColor = entry.back;
    if (head) {
      // The arrow packs its type in the low four bits and its size in the high four, which stay in
      // place: 0x21 gives type 1 and size 0x20.
      line.line->headType = static_cast<uint8_t>(entry.arrow & 0x0F);
      line.line->headSize = static_cast<uint8_t>(entry.arrow & 0xF0);
    }
    if (end.arrow != 0) {
      line.line->tailType = static_cast<uint8_t>(end.arrow & 0x0F);
      line.line->tailSize = static_cast<uint8_t>(end.arrow & 0xF0);
    }
    // The rectangle is left unsorted, from start to end, so that a line running left or up keeps
    // its direction and its arrows their ends.
    const cf::gdi::POINT a = points[first], b = points[first + 1];
    DrawPresetShape(dc, context, RECT{a.x, a.y, b.x, b.y}, line, true);
  }
}

}  // namespace

// Pass 0 draws the pictures marked as bottom and nothing else; another pass draws the remaining
// pictures and all figures. Mode 1 replays at 96 units per inch with pictures unscaled. A negative
// column or row puts the origin at 0, 0.
void CXlsView::ReplayCanvas(cf::gdi::DeviceContext* dc, int32_t column, int32_t row, uint32_t chain, int32_t pass,
                            int32_t mode) {
  if (!dc || chain == PageStore::kNoPosition) return;
  const int32_t keptX = m_resolutionX, keptY = m_resolutionY;
  if (mode == 1) {
    m_resolutionX = m_resolutionY = 96;
    m_context.SetResolution(96, 96);
  }
  cf::gdi::DeviceContext* keptDC = m_context.GetDC();
  // Some drawing helpers take the device context from m_context and others as an argument, so both
  // must name the same one during the replay.
  m_context.SetDC(dc);
  const int64_t hr = std::max(m_resolutionX, 1), vr = std::max(m_resolutionY, 1), z = m_zoom;
  const int64_t s = mode == 1 || !m_current ? 100 : m_current->scale;

  // The anchor cell's corner on the page, undrawn and drawn.
  int64_t x0 = 0, y0 = 0;
  if (column >= 0 && row >= 0) {
    PageFrame frame;
    if (Frame(frame)) {
      x0 = frame.X(column);
      y0 = frame.Y(row);
    }
  }
  // Points, shapes and pictures start from this zoomed corner. Texts use the unzoomed x0, y0,
  // because they are laid out before zooming.
  const int64_t X0 = x0 * z / 100, Y0 = y0 * z / 100;
  // Record lengths count 2540 to the inch. At resolution 96 and zoom 150, 1270 gives 1270 * 96 /
  // 2540 = 48, then 72.
  const auto across = [&](int64_t a) { return a * hr / 2540 * z / 100; };
  const auto down = [&](int64_t a) { return a * vr / 2540 * z / 100; };

  std::vector<cf::gdi::POINT> points;
  // paths[pathCount] is the piece being gathered and must exist at all times, hence the one entry
  // here and after every flush.
  std::vector<PathEntry> paths(1);
  size_t pathCount = 0;
  // pendingArrow is the end arrow of the last LineTo, held until the next piece or the flush needs
  // it; moveArrow is the start arrow given by MoveTo.
  int32_t pendingArrow = 0, moveArrow = 0;
  std::u16string text;
  bool textBuffer = false;
  CanvasRecord textRect;
  int32_t textHorizontal = 0, textVertical = 0, textRotation = 0, textEscapement = 0;
  bool shapePending = false;
  CanvasRecord pendingShape;
  ViewShape shape;
  shape.line = std::make_unique<ShapeLine>();
  shape.fill = std::make_unique<ShapeFill>();
  shape.fill->style = kNoFill;

  // Closes the last piece with an end marker. After a MoveTo and three LineTo, the third with a
  // new colour, the entries start at points 0, 2 and 3: one piece covers 0 to 2, the other 2 to 3.
  const auto flushPolyline = [&] {
    if (points.empty()) return;
    ++pathCount;
    if (paths.size() <= pathCount) paths.resize(pathCount + 1);
    paths[pathCount].first = points.size() - 1;
    paths[pathCount].arrow = pendingArrow;
    DrawPathSegments(dc, m_context, paths, pathCount, points);
    points.clear();
    paths.assign(1, PathEntry());
    pathCount = 0;
  };
  const auto flushText = [&] {
    if (text.empty()) return;
    const RECT layout{Clamp32(x0 + int64_t{textRect.I32(kX)} * hr / 2540), Clamp32(y0 + int64_t{textRect.I32(kY)} * vr / 2540),
                      0, 0};
    RECT r = layout;
    r.right = Clamp32(r.left + int64_t{textRect.I32(kWidth)} * hr / 2540);
    r.bottom = Clamp32(r.top + int64_t{textRect.I32(kHeight)} * vr / 2540);
    const RECT drawn{Clamp32(r.left * z / 100), Clamp32(r.top * z / 100), Clamp32(r.right * z / 100),
                     Clamp32(r.bottom * z / 100)};
    const int32_t fit = textRect.U8(kFit);
    // The terminating zero is counted in the byte length passed on, two bytes to a unit.
    text.push_back(0);
    DrawCellText(m_context, text.data(), static_cast<int32_t>(text.size() * 2), r, drawn, textRotation, textVertical,
                 fit == 0 ? 1 : 0, textHorizontal, fit, 0, drawn, textEscapement);
    text.clear();
  };
  const auto flushShape = [&] {
    if (!shapePending) return;
    const RECT box{Clamp32(X0 + across(pendingShape.I32(kX))), Clamp32(Y0 + down(pendingShape.I32(kY))), 0, 0};
    RECT r = box;
    r.right = Clamp32(r.left + across(pendingShape.I32(kWidth)));
    r.bottom = Clamp32(r.top + down(pendingShape.I32(kHeight)));
    DrawPresetShape(dc, m_context, r, shape, true);
    shapePending = false;
  };
  const auto flushAll = [&] {
    flushPolyline();
    flushText();
    flushShape();
  };
  const auto addPoint = [&](const CanvasRecord& r) {
    // Points past the replay's buffer are left out.
    if (points.size() >= kMostPoints) return;
    points.push_back(cf::gdi::POINT{Clamp32(X0 + across(r.I32(kX))), Clamp32(Y0 + down(r.I32(kY)))});
  };

  CanvasChainReader reader(m_pageStore, chain);
  CanvasRecord record;
  while (reader.Next(record)) {
    const uint8_t type = record.Type();
    if (pass == 0 && type != kCanvasPicture) continue;
    switch (type) {
      // A picture is drawn at once and flushes nothing, so figures still pending when it comes are
      // drawn over it.
      case kCanvasPicture: {
        const bool bottom = record.U8(kBottom) != 0;
        if ((pass == 0) != bottom) break;
        cf::gdi::IPicture* picture = record.Picture();
        if (!picture) break;
        LONG pw = 0, ph = 0;
        picture->get_Width(&pw);
        picture->get_Height(&ph);
        const int64_t left = X0 + across(record.I32(kX)) * s / 100, top = Y0 + down(record.I32(kY)) * s / 100;
        const int64_t w = across(record.I32(kWidth)) * s / 100, h = down(record.I32(kHeight)) * s / 100;
        const int32_t repeatX = std::clamp(record.I32(kRepeatX), 1, kMostRepeats);
        const int32_t repeatY = std::clamp(record.I32(kRepeatY), 1, kMostRepeats);
        // IPicture measures its source upwards, so a tile is given from its bottom edge with a
        // negative height; otherwise it would stand on its head.
        for (int32_t ty = 0; ty < repeatY; ++ty)
          for (int32_t tx = 0; tx < repeatX; ++tx)
            picture->Render(dc, Clamp32(left + tx * w), Clamp32(top + ty * h + h), Clamp32(w), Clamp32(-h), 0, 0, pw,
                            ph, nullptr);
        break;
      }
      case kCanvasMoveTo:
        flushAll();
        addPoint(record);
        moveArrow = record.I32(kArrow);
        break;
      case kCanvasLineTo: {
        if (points.size() > 1) {
          const bool continues = paths[pathCount].SameLine(record) && record.I32(kArrow) == 0 && moveArrow == 0 &&
                                 pendingArrow == 0;
          if (!continues) {
            // The start arrow now belongs to the piece before. Left set, it would make each
            // further LineTo begin a piece of its own.
            moveArrow = 0;
            ++pathCount;
            if (paths.size() <= pathCount) paths.resize(pathCount + 1);
            paths[pathCount] = EntryOf(record, points.size() - 1, pendingArrow);
          }
        } else {
          paths[pathCount] = EntryOf(record, 0, moveArrow);
        }
        pendingArrow = record.I32(kArrow);
        addPoint(record);
        break;
      }
      case kCanvasFillColor:
      case kCanvasFillPattern:
      case kCanvasFillTexture:
      case kCanvasFillGradation: {
        uint32_t style = 0, color1 = 0, color2 = 0;
        if (type == kCanvasFillColor) {
          style = record.U32(kTranslucence) ? 5 : 0;
          color1 = record.U32(kColor);
        } else if (type == kCanvasFillPattern) {
          style = record.U32(kPattern) | 1;
          color1 = record.U32(kPatternFore);
          color2 = record.U32(kPatternBack);
        } else if (type == kCanvasFillTexture) {
          style = record.U32(kTexture) | 2;
        } else {
          const uint32_t g = record.U32(kGradation);
          const bool preset = (g & 0x1F000000u) != 0;
          // A gradation with no bits in 0xE0 gets 32, so 0 and 0x20 both give 4 | 16 | 32 = 52. A
          // preset passes its number on in color2.
          style = 4 | (preset ? 24 : 16) | (g & 0x003000E0u) | ((g & 0xE0u) == 0 ? 32 : 0);
          color1 = record.U32(kGradation1);
          color2 = preset ? (g & 0x1F000000u) : record.U32(kGradation2);
        }
        // A pending shape takes the fill and is drawn now. Otherwise the points gathered so far
        // are filled and kept, so their outline is drawn over the fill at the next flush.
        if (shapePending) {
          shape.fill->style = style;
          if (type != kCanvasFillTexture) {
            shape.fill->color1 = color1;
            if (type != kCanvasFillColor) shape.fill->color2 = color2;
          }
          flushShape();
        } else {
          FillShapePolygon(m_context, points.data(), static_cast<int32_t>(points.size()), style, color1, color2);
        }
        break;
      }
      case kCanvasTextOut: {
        flushAll();
        const std::u16string runs = record.TaggedText();
        if (runs.empty()) break;
        const RECT layout{Clamp32(x0 + int64_t{record.I32(kX)} * hr / 2540), Clamp32(y0 + int64_t{record.I32(kY)} * vr / 2540),
                          16384, 16384};
        const RECT drawn{Clamp32(int64_t{layout.left} * z / 100), Clamp32(int64_t{layout.top} * z / 100), 16384, 16384};
        DrawCellText(m_context, runs.data(), static_cast<int32_t>(runs.size() * 2), layout, drawn, 0, 0, 0, 0, 0, 0,
                     drawn, 0);
        break;
      }
      case kCanvasTextRect: {
        textBuffer = true;
        // Must come before textRect and the settings below are replaced, since the waiting text is
        // drawn with the old ones.
        flushAll();
        textRect = record;
        textHorizontal = static_cast<int32_t>(record.U8(kHorizontal)) - 20;
        textVertical = record.U8(kVertical);
        textRotation = 0;
        textEscapement = record.I32(kOrientation);
        switch (textEscapement) {
          case 100: textEscapement = 0; break;
          case 101: textEscapement = 0; textRotation = 255; break;
          case 102: textEscapement = -90; break;
          case 103: textEscapement = 90; break;
          default: break;
        }
        // Applies to codes 102 and 103 and equally to a record that gives -90 or 90 outright.
        if (textEscapement == 90) textRotation = 90;
        if (textEscapement == -90) textRotation = 180;
        break;
      }
      case kCanvasTextOut2: {
        // Texts ahead of the first text rectangle have no place to go and are dropped.
        if (!textBuffer) break;
        const std::u16string runs = record.TaggedText();
        // Texts past the replay's buffer are left out.
        if (text.size() + runs.size() <= kMostTextUnits) text += runs;
        break;
      }
      case kCanvasShape: {
        flushAll();
        pendingShape = record;
        shape.kind = record.I32(kShapeType);
        shape.rotation = record.I32(kShapeAngle);
        // The shape object serves the whole chain, so the fill of the shape before must be cleared
        // here.
        shape.fill->style = kNoFill;
        *shape.line = ShapeLine();
        shape.line->width = record.I32(kShapeLineWeight);
        shape.line->style = record.U32(kShapeLineStyle);
        shape.line->foreColor = record.U32(kShapeFore);
        shape.line->backColor = record.U32(kShapeBack);
        // The adjust length and both sides are in record units; their ratio needs no resolution or
        // zoom.
        shape.adjust1 = ShapeAdjust(shape.kind, record.I32(kShapeAdjust), record.I32(kWidth), record.I32(kHeight));
        shape.adjust2 = 0;
        shapePending = true;
        break;
      }
      default:
        break;
    }
  }
  // The last figure has no successor to end it, so it is drawn here.
  flushAll();

  m_context.SetDC(keptDC);
  if (mode == 1) {
    m_resolutionX = keptX;
    m_resolutionY = keptY;
    m_context.SetResolution(keptX, keptY);
  }
}

