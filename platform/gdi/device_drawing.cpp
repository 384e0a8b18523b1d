// Drawing into device contexts: fills, outlines, lines, block transfers.
// On image and recording surfaces shapes cover whole pixels: a fill covers
// the pixels whose top-left corner lies inside the shape (left and top
// edges inside, right and bottom ones outside), and one-pixel lines are
// the pixels of a Bresenham walk that stops before the last point.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/device_context.h"

namespace cf::gdi {
namespace {

// Shapes are moved by just under half a pixel before cairo samples them at
// pixel centres: a pixel is then inside exactly when its top-left corner
// is, and no centre falls on an edge of whole-number coordinates.
constexpr double kRasterShift = 31.0 / 64.0;

// The 8 x 8 cells of a hatch that are ink.
bool HatchInk(int hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL:
      return y == 7;
    case HS_VERTICAL:
      return x == 0;
    case HS_FDIAGONAL:
      return x == y;
    case HS_BDIAGONAL:
      return x + y == 7;
    case HS_CROSS:
      return x == 0 || y == 7;
    // Diagonal cross, and also the pattern for a hatch value not listed above.
    default:
      return x == y || x + y == 7;
  }
}

RECT Normalized(const POINT& a, const POINT& b) {
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Boxes that do not meet give a result with right <= left or bottom <= top, so callers must test
// for that before using it.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

}  // namespace

// Appends to cairo's current path without clearing it, so the caller starts with cairo_new_path.
// On raster surfaces an edge at 10 moves to 10.484: the centre of pixel 10 (10.5) falls inside a
// left edge there and outside a right edge there.
void DeviceContext::AppendFigures(cairo_t* cr, const std::vector<std::vector<POINT>>& figures) const {
  const double shift = Raster() ? kRasterShift : 0.0;
  for (const auto& figure : figures) {
    // Drops the empty figures Polyline leaves as separators and the single points of a MoveToEx
    // that no line followed.
    if (figure.size() < 2) continue;
    cairo_move_to(cr, figure[0].x + shift, figure[0].y + shift);
    for (size_t i = 1; i < figure.size(); ++i) cairo_line_to(cr, figure[i].x + shift, figure[i].y + shift);
    cairo_close_path(cr);
  }
}

// Prepares the source for a fill and leaves cairo's path alone. On false the source is unchanged
// and the caller must not fill, or the previous colour would be painted.
bool DeviceContext::SetBrushSource(cairo_t* cr, const Brush& brush) {
  cairo_pattern_t* pattern = nullptr;
  switch (brush.style) {
    case BS_SOLID:
      SolidSource(cr, brush.color);
      return true;
    case BS_HATCHED: {
      cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
      cairo_surface_flush(tile);
      uint8_t* data = cairo_image_surface_get_data(tile);
      const int stride = cairo_image_surface_get_stride(tile);
      // A COLORREF keeps red in its low byte while an ARGB32 pixel keeps blue there, so the
      // channels are swapped: 0x0000FF (red) becomes 0xFFFF0000.
      const uint32_t ink = 0xFF000000u | (GetRValue(brush.color) << 16) | (GetGValue(brush.color) << 8) |
                           GetBValue(brush.color);
      // Between the lines of a hatch the background mode decides: opaque gives the background
      // colour, otherwise a fully transparent pixel leaves what was drawn before.
      const uint32_t ground = m_state.bkMode == OPAQUE ? 0xFF000000u | (GetRValue(m_state.bkColor) << 16) |
                                                             (GetGValue(m_state.bkColor) << 8) |
                                                             GetBValue(m_state.bkColor)
                                                       : 0u;
      for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x) row[x] = HatchInk(brush.hatch, x, y) ? ink : ground;
      }
      cairo_surface_mark_dirty(tile);
      pattern = cairo_pattern_create_for_surface(tile);
      // The pattern holds its own reference to the tile, so giving up this one does not free it.
      cairo_surface_destroy(tile);
      break;
    }
    case BS_PATTERN:
      if (!brush.pattern) return false;
      pattern = cairo_pattern_create_for_surface(brush.pattern->Surface());
      break;
    default:
      return false;
  }
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  // A pattern matrix maps from the drawing to the pattern, hence the minus signs: with the brush
  // origin at (3, 5), device point (3, 5) reads pattern pixel (0, 0).
  cairo_matrix_init_translate(&m, -m_state.brushOrg.x, -m_state.brushOrg.y);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
  // SolidSource remembers the last colour it set. Without this a later solid fill of that same
  // colour would skip setting it and paint with the pattern.
  SourceChanged();
  return true;
}

void DeviceContext::FillFigures(const std::vector<std::vector<POINT>>& figures, const Brush& brush) {
  cairo_t* cr = Cairo();
  if (!cr || brush.style == BS_NULL) return;
  cairo_new_path(cr);
  AppendFigures(cr, figures);
  // Set for each fill because the rule stays in the cairo context, and FillSolidRects leaves it at
  // winding.
  cairo_set_fill_rule(cr, m_state.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  if (SetBrushSource(cr, brush)) cairo_fill(cr);
  // cairo_fill already clears the path; this matters when the brush gave no source and the figures
  // would otherwise stay in the context.
  cairo_new_path(cr);
}

// Takes one of three ways: vector surfaces queue the rectangles, image and memory surfaces under a
// rectangular clip get their pixels written directly, and the remaining cases (a recording, or a
// clip with a figure in it) go through a cairo fill. Empty or inverted rectangles are skipped in
// all three.
void DeviceContext::FillSolidRects(const RECT* rects, size_t count, COLORREF color) {
  if (!m_cr || count == 0) return;
  // Joins the waiting batch without touching cairo. This needs the clip unchanged and the colour
  // equal, since one colour and one clip serve the whole batch. The top byte of the colour is
  // masked off so that it cannot split a batch.
  if (!Raster() && !m_clipDirty && (m_pendingRects.empty() || m_pendingColour == (color & 0xFFFFFF))) {
    m_pendingColour = color & 0xFFFFFF;
    for (size_t i = 0; i < count; ++i)
      if (rects[i].right > rects[i].left && rects[i].bottom > rects[i].top) m_pendingRects.push_back(rects[i]);
    return;
  }
  cairo_t* cr = Cairo();
  if (!Raster()) {
    // Starts a new batch after a clip or colour change. The old batch has to be out by now,
    // through the Cairo() call above, because changing m_pendingColour would recolour whatever
    // still waits.
    m_pendingColour = color & 0xFFFFFF;
    for (size_t i = 0; i < count; ++i)
      if (rects[i].right > rects[i].left && rects[i].bottom > rects[i].top) m_pendingRects.push_back(rects[i]);
    return;
  }
  // An intersection of rectangles is itself a rectangle, so a single box describes the whole clip
  // here. That box is the only bound on the writes below and has to lie within the surface.
  if ((m_kind == Kind::kImage || m_kind == Kind::kMemory) && ClipIsRects()) {
    // Straight into the pixels: by far the most common drawing of a page.
    const RECT clip = ClipBoxDevice();
    cairo_surface_flush(m_surface);
    uint8_t* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const uint32_t value = 0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    // Starts inside out so that the first rectangle replaces it whole. If all rectangles are
    // clipped away, right stays below left and nothing is marked dirty.
    RECT dirty{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t i = 0; i < count; ++i) {
      const RECT r = Intersect(rects[i], clip);
      if (r.right <= r.left || r.bottom <= r.top) continue;
      for (LONG y = r.top; y < r.bottom; ++y) {
        // The offset is computed in size_t: an image 32768 pixels wide has rows of 131072 bytes,
        // and 32768 such rows pass the range of a 32-bit int.
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        std::fill(row + r.left, row + r.right, value);
      }
      dirty = RECT{std::min(dirty.left, r.left), std::min(dirty.top, r.top), std::max(dirty.right, r.right),
                   std::max(dirty.bottom, r.bottom)};
    }
    // cairo must be told of pixels changed behind its back, just as it was flushed before they
    // were written.
    if (dirty.right > dirty.left)
      cairo_surface_mark_dirty_rectangle(m_surface, dirty.left, dirty.top, dirty.right - dirty.left,
                                         dirty.bottom - dirty.top);
    return;
  }
  // No raster shift is needed, as whole-number rectangles already meet pixel borders.
  cairo_new_path(cr);
  for (size_t i = 0; i < count; ++i) {
    const RECT& r = rects[i];
    if (r.right <= r.left || r.bottom <= r.top) continue;
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  // Rectangles may overlap, as the runs of a line that crosses itself do. Winding keeps the
  // overlap filled, where even-odd would leave a hole.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  SolidSource(cr, color);
  cairo_fill(cr);
}

// Appends the pixels of one segment to runs, merged into rectangles. The longer axis advances one
// pixel per step and the other is rounded to the nearest. From (0, 0) to (4, 2) the pixels are (0,
// 0), (1, 1), (2, 1) and (3, 2), which become three rectangles. Equal end points give no pixel.
void DeviceContext::ThinLinePixels(POINT from, POINT to, std::vector<RECT>& runs, int& dotPhase,
                                   bool dotted) const {
  const int64_t dx = static_cast<int64_t>(to.x) - from.x, dy = static_cast<int64_t>(to.y) - from.y;
  const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  const int64_t steps = std::max(ax, ay);
  RECT run{0, 0, 0, 0};
  bool open = false;
  auto flush = [&] {
    if (open) runs.push_back(run);
    open = false;
  };
  for (int64_t i = 0; i < steps; ++i) {
    LONG x, y;
    if (ax >= ay) {
      x = from.x + static_cast<LONG>(dx > 0 ? i : -i);
      // Offset on the shorter axis, i * ay / ax rounded with halves going away from the start. For
      // ax = 4, ay = 2 and i = 1 it is (4 + 4) / 8 = 1. There is no division by zero, since the
      // loop runs only when the longer axis is above 0.
      const int64_t t = (2 * i * ay + ax) / (2 * ax);
      y = from.y + static_cast<LONG>(dy > 0 ? t : -t);
    } else {
      y = from.y + static_cast<LONG>(dy > 0 ? i : -i);
      const int64_t t = (2 * i * ax + ay) / (2 * ay);
      x = from.x + static_cast<LONG>(dx > 0 ? t : -t);
    }
    // Even phases are ink. The phase belongs to the caller and runs on from segment to segment, so
    // dots keep their rhythm round a corner; a gap ends the current run.
    const bool ink = !dotted || (dotPhase++ & 1) == 0;
    if (!ink) {
      flush();
      continue;
    }
    // Neighbouring pixels of one row (or column) make one rectangle.
    if (open && y == run.top && run.bottom == y + 1 && (x == run.right || x + 1 == run.left)) {
      run.left = std::min(run.left, x);
      run.right = std::max(run.right, x + 1);
      continue;
    }
    // The same for a run one column wide. Testing the full width keeps a run that already grew
    // sideways from growing down as well, which would ink pixels off the line.
    if (open && x == run.left && run.right == x + 1 && (y == run.bottom || y + 1 == run.top)) {
      run.top = std::min(run.top, y);
      run.bottom = std::max(run.bottom, y + 1);
      continue;
    }
    flush();
    run = RECT{x, y, x + 1, y + 1};
    open = true;
  }
  flush();
}

// Strokes with the current pen. Thin pens on raster surfaces become pixel runs; wide pens, and
// pens on a PDF, are stroked by cairo. Points are in device units.
void DeviceContext::StrokeFigures(const std::vector<std::vector<POINT>>& figures, bool closed) {
  const Pen* pen = m_state.pen.get();
  cairo_t* cr = Cairo();
  if (!cr || !pen || pen->style == PS_NULL) return;
  const bool thin = pen->width <= 1;
  if (thin && Raster()) {
    std::vector<RECT> runs;
    int phase = 0;
    for (const auto& figure : figures) {
      if (figure.size() < 2) continue;
      // Each segment leaves out its last point and the next one begins with it, so a corner is
      // inked once and an open line lacks only its very end.
      for (size_t i = 0; i + 1 < figure.size(); ++i)
        ThinLinePixels(figure[i], figure[i + 1], runs, phase, pen->style == PS_DOT);
      if (closed && !(figure.back() == figure.front()))
        ThinLinePixels(figure.back(), figure.front(), runs, phase, pen->style == PS_DOT);
    }
    FillSolidRects(runs.data(), runs.size(), pen->color);
    return;
  }
  const double shift = Raster() ? kRasterShift : 0.0;
  cairo_new_path(cr);
  for (const auto& figure : figures) {
    if (figure.size() < 2) continue;
    cairo_move_to(cr, figure[0].x + shift, figure[0].y + shift);
    for (size_t i = 1; i < figure.size(); ++i) cairo_line_to(cr, figure[i].x + shift, figure[i].y + shift);
    if (closed) cairo_close_path(cr);
  }
  SolidSource(cr, pen->color);
  if (thin) {
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    if (pen->style == PS_DOT) {
      const double dash[] = {1.0, 1.0};
      cairo_set_dash(cr, dash, 2, 0);
    }
  } else {
    cairo_set_line_width(cr, pen->width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  }
  cairo_stroke(cr);
  // The dash stays in the cairo context, so without this reset the next stroke would be dotted
  // too.
  cairo_set_dash(cr, nullptr, 0, 0);
}

// ---- Shapes

int DeviceContext::FillRect(const RECT& rect, const HBRUSH& brush) {
  // No brush is a failure, while an empty rectangle counts as success with nothing to draw.
  if (!brush) return 0;
  // A rectangle whose corners are the wrong way round is empty.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return 1;
  const POINT a = ToDevice(rect.left, rect.top), b = ToDevice(rect.right, rect.bottom);
  const RECT d{a.x, a.y, b.x, b.y};
  if (brush->style == BS_SOLID) {
    FillSolidRects(&d, 1, brush->color);
    return 1;
  }
  FillFigures({{POINT{d.left, d.top}, POINT{d.right, d.top}, POINT{d.right, d.bottom}, POINT{d.left, d.bottom}}},
              *brush);
  return 1;
}

// Unlike FillRect, accepts the corners in either order. Inside a path the plain box is recorded
// and neither pen nor brush plays a part.
BOOL DeviceContext::Rectangle(LONG left, LONG top, LONG right, LONG bottom) {
  const RECT d = Normalized(ToDevice(left, top), ToDevice(right, bottom));
  if (m_inPath) {
    m_path.push_back({POINT{d.left, d.top}, POINT{d.right, d.top}, POINT{d.right, d.bottom}, POINT{d.left, d.bottom}});
    return 1;
  }
  const Pen* pen = m_state.pen.get();
  const Brush* brush = m_state.brush.get();
  auto fill = [&](const RECT& r) {
    if (!brush || brush->style == BS_NULL || r.right <= r.left || r.bottom <= r.top) return;
    if (brush->style == BS_SOLID)
      FillSolidRects(&r, 1, brush->color);
    else
      FillFigures({{POINT{r.left, r.top}, POINT{r.right, r.top}, POINT{r.right, r.bottom}, POINT{r.left, r.bottom}}},
                  *brush);
  };
  if (!pen || pen->style == PS_NULL) {
    fill(d);
    return 1;
  }
  if (pen->width <= 1 || pen->style == PS_INSIDEFRAME) {
    // The frame lies inside the rectangle.
    const LONG w = std::max(1, pen->width);
    // The fill stops where the frame begins. When the frame takes up the whole rectangle this box
    // is empty or inverted and the lambda skips it.
    const RECT inner{d.left + w, d.top + w, d.right - w, d.bottom - w};
    fill(inner);
    if (pen->width <= 1 && pen->style == PS_DOT) {
      StrokeFigures({{POINT{d.left, d.top}, POINT{d.right - 1, d.top}, POINT{d.right - 1, d.bottom - 1},
                      POINT{d.left, d.bottom - 1}}},
                    true);
      return 1;
    }
    // Caps the frame at half the size, rounded up, so it stays inside the rectangle and leaves no
    // gap: 5 pixels across with a pen of 4 gives 3, and the two sides of 3 overlap in the middle.
    const LONG wx = std::min<LONG>(w, (d.right - d.left + 1) / 2), wy = std::min<LONG>(w, (d.bottom - d.top + 1) / 2);
    // Top and bottom take the corners and the sides fit between them. In a low rectangle the sides
    // come out inverted and FillSolidRects drops them.
    const RECT frame[4] = {{d.left, d.top, d.right, d.top + wy},
                           {d.left, d.bottom - wy, d.right, d.bottom},
                           {d.left, d.top + wy, d.left + wx, d.bottom - wy},
                           {d.right - wx, d.top + wy, d.right, d.bottom - wy}};
    FillSolidRects(frame, 4, pen->color);
    return 1;
  }
  // A wide pen is centred on the outermost pixels.
  fill(d);
  // The last pixel inside is right - 1: a rectangle from 10 to 20 is stroked along 10 and 19. The
  // stroke comes after the fill so that it covers the fill's edge.
  StrokeFigures({{POINT{d.left, d.top}, POINT{d.right - 1, d.top}, POINT{d.right - 1, d.bottom - 1},
                  POINT{d.left, d.bottom - 1}}},
                true);
  return 1;
}

BOOL DeviceContext::Polygon(const POINT* points, int count) {
  if (!points || count < 2) return 0;
  std::vector<POINT> figure(points, points + count);
  // Converted at once, so a path keeps its place even if the origins change before it is used.
  for (POINT& p : figure) p = ToDevice(p.x, p.y);
  if (m_inPath) {
    m_path.push_back(std::move(figure));
    return 1;
  }
  const std::vector<std::vector<POINT>> figures{std::move(figure)};
  // Filled first, so that the outline lies on top.
  if (m_state.brush) FillFigures(figures, *m_state.brush);
  StrokeFigures(figures, true);
  return 1;
}

BOOL DeviceContext::Polyline(const POINT* points, int count) {
  if (!points || count < 2) return 0;
  std::vector<POINT> figure(points, points + count);
  for (POINT& p : figure) p = ToDevice(p.x, p.y);
  if (m_inPath) {
    m_path.push_back(std::move(figure));
    // LineTo extends the last figure unless it is empty, so this empty one makes a following
    // LineTo begin a new figure.
    m_path.emplace_back();  // the figure stays open
    return 1;
  }
  StrokeFigures({std::move(figure)}, false);
  return 1;
}

BOOL DeviceContext::MoveToEx(LONG x, LONG y, POINT* old) {
  if (old) *old = m_state.position;
  m_state.position = POINT{x, y};
  // Opens a figure of one point for the LineTo calls that follow.
  if (m_inPath) m_path.push_back({ToDevice(x, y)});
  return 1;
}

// Draws from the current position and moves it to the end point. The position is kept in logical
// units, so an origin changed since the last move shifts the start of the line as well.
BOOL DeviceContext::LineTo(LONG x, LONG y) {
  const POINT from = ToDevice(m_state.position.x, m_state.position.y);
  const POINT to = ToDevice(x, y);
  m_state.position = POINT{x, y};
  if (m_inPath) {
    if (m_path.empty() || m_path.back().empty()) m_path.push_back({from});
    m_path.back().push_back(to);
    return 1;
  }
  StrokeFigures({{from, to}}, false);
  return 1;
}

BOOL DeviceContext::PatBlt(LONG x, LONG y, LONG width, LONG height, DWORD rop) {
  // FillRect treats inverted corners as empty, so negative sizes are turned round first: x = 10
  // with width -4 covers 6 up to 10.
  const RECT r{std::min(x, x + width), std::min(y, y + height), std::max(x, x + width), std::max(y, y + height)};
  switch (rop) {
    case PATCOPY:
      return FillRect(r, m_state.brush);
    case BLACKNESS:
      return FillRect(r, CreateSolidBrush(0));
    case WHITENESS:
      return FillRect(r, CreateSolidBrush(0xFFFFFF));
    default:
      return 0;
  }
}

// ---- Block transfers

BOOL DeviceContext::PaintSurface(cairo_surface_t* source, LONG x, LONG y, LONG width, LONG height, double sx,
                                 double sy, double sw, double sh) {
  // The one painter behind DrawImage, StretchBlt and StretchDIBits. Having nowhere to draw, or a
  // zero size, counts as success.
  cairo_t* cr = Cairo();
  if (!cr) return 1;
  // Zero sizes must go before the scales are formed: they would divide by zero or give a matrix
  // without an inverse.
  if (width == 0 || height == 0 || sw == 0 || sh == 0) return 1;
  const POINT d = ToDevice(x, y);
  const RECT box = Normalized(d, POINT{d.x + width, d.y + height});
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
  cairo_matrix_t m;
  // From destination device units to source pixels.
  const double kx = sw / width, ky = sh / height;
  // A negative width gives a negative scale and so mirrors. With d.x = 100, width = -50, sx = 0
  // and sw = 25, kx is -0.5 and the offset 50: device x 100 reads source 0 and device x 50 reads
  // source 25.
  cairo_matrix_init(&m, kx, 0, 0, ky, sx - d.x * kx, sy - d.y * ky);
  cairo_pattern_set_matrix(pattern, &m);
  // Mirrored copies count as the same size too, and take their pixels unsmoothed even in halftone
  // mode.
  const bool sameSize = std::fabs(std::fabs(kx) - 1.0) < 1e-9 && std::fabs(std::fabs(ky) - 1.0) < 1e-9;
  cairo_pattern_set_filter(pattern,
                           !sameSize && m_state.stretchMode == HALFTONE ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  // Smoothing at the border samples past the image; repeating the edge pixels keeps transparency
  // from bleeding in there.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_new_path(cr);
  cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
  cairo_set_source(cr, pattern);
  SourceChanged();
  cairo_fill(cr);
  cairo_pattern_destroy(pattern);
  return 1;
}

BOOL DeviceContext::DrawImage(LONG x, LONG y, LONG width, LONG height, cairo_surface_t* image, double sx, double sy,
                              double sw, double sh) {
  if (!image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
  return PaintSurface(image, x, y, width, height, sx, sy, sw, sh);
}

BOOL DeviceContext::BitBlt(LONG x, LONG y, LONG width, LONG height, DeviceContext* source, LONG sx, LONG sy,
                           DWORD rop) {
  // Source and destination share the signed size, so the scale is +1 even for a negative width,
  // and the copy is not mirrored.
  return StretchBlt(x, y, width, height, source, sx, sy, width, height, rop);
}

BOOL DeviceContext::StretchBlt(LONG x, LONG y, LONG width, LONG height, DeviceContext* source, LONG sx, LONG sy,
                               LONG sw, LONG sh, DWORD rop) {
  // These operations use no source, so they are handled before the source is checked and work with
  // a null one.
  if (rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS) return PatBlt(x, y, width, height, rop);
  if (rop != SRCCOPY || !source || source == this) return 0;
  cairo_surface_t* surface = source->Surface();
  if (!surface) return 0;
  // The source corner goes through the source's own origins. The size needs no mapping, as origins
  // only shift.
  const POINT s = source->ToDevice(sx, sy);
  return PaintSurface(surface, x, y, width, height, s.x, s.y, sw, sh);
}

int DeviceContext::StretchDIBits(LONG x, LONG y, LONG width, LONG height, LONG sx, LONG sy, LONG sw, LONG sh,
                                 const DibView& dib, UINT usage, DWORD rop) {
  if (usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  const int32_t rows = dib.header.biHeight < 0 ? -dib.header.biHeight : dib.header.biHeight;
  // The bits must hold all the rows the header promises; the product is formed in 64 bits so that
  // large headers cannot wrap past the test.
  if (dib.header.biWidth <= 0 || rows <= 0 ||
      dib.bits.size() < static_cast<uint64_t>(rows) * DibStride(dib.header.biWidth, dib.header.biBitCount))
    return 0;
  HBITMAP pixels = CreateDIBitmap(dib.header, dib.colors, dib.bits);
  if (!pixels) return 0;
  // Source rows of a bottom-up bitmap are counted from its bottom.
  const double top = dib.header.biHeight > 0 ? static_cast<double>(rows) - sy - sh : sy;
  // PaintSurface counts rows from the top. Of 100 bottom-up rows, sy = 10 and sh = 20 give top =
  // 70, so rows 70 to 89 are drawn.
  PaintSurface(pixels->Surface(), x, y, width, height, sx, top, sw, sh);
  return std::abs(sh);
}

}  // namespace cf::gdi
