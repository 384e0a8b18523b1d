// Outlines: compound lines as parallel polylines, dashes as quadrilaterals
// that continue across vertices with mitred joins, round dots and caps,
// patterns painted inside the stroke.
#include "render/gdi/shape_outline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gdi/device_context.h"
#include "render/gdi/cell_fill.h"
#include "render/gdi/gdi_scope.h"
#include "render/gdi/geometry.h"
#include "render/gdi/pattern_bitmaps.h"

namespace {

using cf::gdi::DeviceContext;
using cf::gdi::POINT;
using cf::render::kHalfPi;
using cf::render::kPi;
using cf::render::MadeObject;
using cf::render::Selected;
using DashList = std::vector<int64_t>;

// Draws an outline through nested calls of DrawShapeOutline. The outer call drops repeated points,
// opens a path if the line has a pattern, and splits a compound line into parallel lines, each
// sent back in with its own dash list. A call with such a list goes straight to Stroke, which
// walks the segments and carries the dash position and the corner points of a join from one to the
// next. A pattern is painted last, with the collected path as its clip.
constexpr int64_t kMinimumWidth = 3175;  // a quarter point

int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

// Angle 0 points along x and a quarter turn along growing y, so Stroke takes the angle minus
// kHalfPi as left and plus kHalfPi as right.
POINT Along(const POINT& from, double angle, double distance) {
  return POINT{from.x + Trunc(distance * std::cos(angle)), from.y + Trunc(distance * std::sin(angle))};
}

// The dash list of a dash style for a width, in EMU.
DashList DashesFor(uint32_t dashStyle, int64_t w) {
  // Entries alternate drawn and skipped lengths up to the 0; a single -1 means solid. At width
  // 12700, kDash gives 50800 drawn and 38100 skipped. Apart from the round dots, the lists hold an
  // even number of lengths, which keeps Stroke's drawn flag in step when it starts a list over.
  switch (dashStyle) {
    case line_style::kSysDot:
      return {w, w, 0};
    case line_style::kSysDash:
      return {w <= 6350 ? 12700 : 2 * w, 0};  // round dots this far apart
    case line_style::kDash:
      return {4 * w, 3 * w, 0};
    case line_style::kDashDot:
      return {4 * w, 3 * w, w, 3 * w, 0};
    case line_style::kLongDash:
      return {8 * w, 3 * w, 0};
    case line_style::kLongDashDot:
      return {8 * w, 3 * w, w, 3 * w, 0};
    case line_style::kLongDashDotDot:
      return {8 * w, 3 * w, w, 3 * w, w, 3 * w, 0};
    default:
      return {-1};
  }
}

// A list scaled element by element, up to its terminating 0.
DashList Scaled(const DashList& list, int64_t num, int64_t den) {
  // The -1 of a solid list is a mark and not a length, so it goes through unscaled.
  if (list.empty() || list.front() < 0) return list;
  DashList out;
  for (int64_t e : list) {
    if (e <= 0) break;
    // Fits the dashes to a thinner part of the line: 50800 and 38100 at 3/5 become 30480 and
    // 22860.
    out.push_back(e * num / den);
  }
  out.push_back(0);
  return out;
}

// The points without a point equal to the one after it.
std::vector<POINT> WithoutRepeats(const POINT* points, int32_t count) {
  // Only neighbours are compared, so the closing point of a closed outline stays and Stroke can
  // still see that it is closed.
  std::vector<POINT> out;
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i)
    if (out.empty() || !(out.back() == points[i])) out.push_back(points[i]);
  return out;
}

// The join of two segments at a vertex, offset h to each side: where this
// piece ends and the next begins on the left and on the right, and the
// triangle that closes a corner cut square.
struct Join {
  POINT endLeft, endRight, nextLeft, nextRight;
  bool cut = false;
  // Set only when cut is true.
  POINT gap[3];
};

Join JoinAt(const POINT& a, const POINT& b, const POINT& c, int32_t h) {
  const POINT three[3] = {a, b, c};
  // Side 0 is left and side 1 right. Three points back mean a mitred corner, with index 1 shared
  // by both pieces; four mean a cut one, with indexes 1 and 2 as the two ends.
  const PointList left = OffsetPolygon(three, 3, 0, h, false);
  const PointList right = OffsetPolygon(three, 3, 1, h, false);
  Join j;
  j.endLeft = left[1];
  j.nextLeft = left.size() == 4 ? left[2] : left[1];
  j.endRight = right[1];
  j.nextRight = right.size() == 4 ? right[2] : right[1];
  if (left.size() == 4) {
    j.cut = true;
    j.gap[0] = j.endLeft;
    j.gap[1] = j.nextLeft;
    j.gap[2] = j.endRight;
  } else if (right.size() == 4) {
    j.cut = true;
    j.gap[0] = j.endRight;
    j.gap[1] = j.nextRight;
    j.gap[2] = j.endLeft;
  }
  return j;
}

// Strokes a polyline with a dash list: the core of every outline.
void Stroke(const RenderContext& context, const std::vector<POINT>& points, int64_t widthEmu, uint32_t dashStyle,
            bool patterned, COLORREF color, const DashList& dashes) {
  DeviceContext* dc = context.GetDC();
  const size_t count = points.size();
  if (!dc || count < 2) return;
  // Half the width in whole pixels, reached to each side of the line: 5 pixels give 2, and 1 pixel
  // gives 0.
  const int32_t h = std::max(1, EmuToPixels(context, widthEmu)) / 2;
  MadeObject<cf::gdi::HBRUSH> brush(cf::gdi::CreateSolidBrush(color));
  MadeObject<cf::gdi::HPEN> pen(cf::gdi::CreatePen(cf::gdi::PS_SOLID, 1, color));
  Selected<cf::gdi::HBRUSH> selectBrush(*dc, brush.Get());
  const cf::gdi::HPEN nullPen = std::static_pointer_cast<const cf::gdi::Pen>(cf::gdi::GetStockObject(cf::gdi::NULL_PEN));
  // Wide pieces are only filled, as a pen would widen them; at h 0 or 1 the one-pixel pen draws
  // the line.
  Selected<cf::gdi::HPEN> selectPen(*dc, h > 1 ? nullPen : pen.Get());

  const bool solid = dashes.empty() || dashes.front() < 0;
  std::vector<int64_t> lengths;
  if (!solid)
    for (int64_t e : dashes) {
      if (e <= 0) break;
      // At least one pixel each, since a length of 0 would keep the loop along a segment from
      // advancing.
      lengths.push_back(std::max(1, EmuToPixels(context, e)));
    }
  if (!solid && lengths.empty()) return;
  const bool roundDots = !solid && dashStyle == line_style::kSysDash;
  const bool roundCaps = dashStyle == line_style::kRoundCaps;
  // A pattern needs an area to clip to, which a path of plain lines lacks, so thin patterned
  // strokes are built from quadrilaterals too.
  const bool thin = !patterned && h < 2 && !roundCaps;
  const bool closed = count > 2 && points.front() == points.back();

  size_t element = 0;
  bool drawn = true;
  // What is left of the current element, kept across vertices. With 12 drawn and 9 skipped,
  // segments of 15 and 20 pixels are drawn from 0 to 12 on the first and from 6 to 18 on the
  // second.
  int64_t remaining = solid ? std::numeric_limits<int64_t>::max() : lengths[0];
  bool carried = false;  // the element goes on from the previous segment
  POINT carryLeft, carryRight;
  bool needMove = true;

  for (size_t i = 0; i + 1 < count; ++i) {
    const POINT& from = points[i];
    const POINT& to = points[i + 1];
    const double a = LineAngle(from, to);
    const double dx = static_cast<double>(to.x) - from.x, dy = static_cast<double>(to.y) - from.y;
    const int64_t length = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) + 0.5);
    int64_t p = 0;
    while (p < length) {
      const int64_t piece = std::min(remaining, length - p);
      const bool reachesEnd = p + piece >= length;
      const bool hasNext = i + 2 < count || closed;
      if (drawn) {
        const POINT start = Along(from, a, static_cast<double>(p));
        if (roundDots) {
          // Each piece starts with a dot, so a vertex gets one too, and the rest of the spacing
          // runs on after it.
          DrawDot(context, start.x, start.y, h);
        } else if (thin) {
          if (needMove) {
            dc->MoveToEx(start.x, start.y);
            needMove = false;
          }
          // Ends on the vertex itself, which a point worked out from the rounded length could
          // miss.
          const POINT end = reachesEnd ? to : Along(from, a, static_cast<double>(p + piece));
          dc->LineTo(end.x, end.y);
        } else {
          POINT sl, sr;
          if (carried) {
            sl = carryLeft;
            sr = carryRight;
          } else {
            // With round caps this pass draws discs only; the bodies come from the second pass in
            // DrawShapeOutline.
            if (roundCaps) DrawDot(context, start.x, start.y, h);
            if (i == 0 && p == 0 && closed) {
              // The first piece of a closed outline starts at the join of
              // the closing point, so that no seam shows.
              const Join j = JoinAt(points[count - 2], points[0], points[1], h);
              sl = j.nextLeft;
              sr = j.nextRight;
            } else {
              sl = Along(start, a - kHalfPi, h);
              sr = Along(start, a + kHalfPi, h);
            }
          }
          POINT el, er;
          Join join;
          const bool joined = reachesEnd && hasNext && !roundCaps;
          POINT end = to;
          if (joined) {
            // On a closed outline the last point equals the first, so the one after it is
            // points[1].
            const POINT& after = i + 2 < count ? points[i + 2] : points[1];
            join = JoinAt(from, to, after, h);
            el = join.endLeft;
            er = join.endRight;
          } else {
            end = Along(from, a, static_cast<double>(p + piece));
            el = Along(end, a - kHalfPi, h);
            er = Along(end, a + kHalfPi, h);
          }
          if (roundCaps) {
            DrawDot(context, end.x, end.y, h);
          } else {
            // Arises at h 0, which only patterned strokes bring this far.
            if (sl == sr && el == er) {
              // A stroke without width is widened to one pixel.
              sr = Along(sr, a + kHalfPi, 1.0);
              er = Along(er, a + kHalfPi, 1.0);
            }
            // The corners go round the edge; swapping the last two would make the sides cross.
            const POINT quad[4] = {sl, sr, er, el};
            dc->Polygon(quad, 4);
            if (joined && join.cut) dc->Polygon(join.gap, 3);
          }
          if (joined) {
            carryLeft = join.nextLeft;
            carryRight = join.nextRight;
          }
        }
      }
      p += piece;
      if (reachesEnd && piece < remaining) {
        // The element goes on into the next segment, drawn or skipped.
        remaining -= piece;
        // Only quadrilaterals leave corner points for the next piece to start from.
        carried = drawn && !thin && !roundDots && hasNext && !roundCaps;
      } else {
        // An element that ends exactly at a vertex also comes here, so the next segment starts
        // with the following element.
        element = solid ? 0 : (element + 1) % lengths.size();
        const bool wasDrawn = drawn;
        drawn = roundDots || solid ? true : !drawn;
        // After a gap the position has to be set anew, or LineTo would draw across the gap.
        if (drawn && !wasDrawn) needMove = true;
        remaining = solid ? std::numeric_limits<int64_t>::max() : lengths[element];
        carried = false;
      }
    }
  }
}

}  // namespace

int32_t EmuToPixels(const RenderContext& context, int64_t emu) {
  if (emu <= 0) return 0;
  // Works from left to right and drops the fraction at each division: 38100 at resolution 96 and
  // zoom 100 goes through 529, 50784, 507 and 50700 to 3 pixels, where one division at the end
  // would give 4. Reordering the factors changes line widths.
  const int64_t v = emu / 72 * context.GetHorizontalResolution() / 100 * context.GetZoom() / 12700;
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 1 << 24));
}

// Paints with the brush and pen selected at the time; Stroke selects both before it calls.
void DrawDot(const RenderContext& context, int32_t x, int32_t y, int32_t radius) {
  DeviceContext* dc = context.GetDC();
  if (!dc) return;
  if (radius < 2) {
    dc->MoveToEx(x, y);
    // LineTo leaves out its end point, so this marks a single pixel.
    dc->LineTo(x + 1, y + 1);
    return;
  }
  // No more points than the size needs.
  const int step = radius < 5 ? 90 : radius < 11 ? 60 : radius < 21 ? 40 : radius < 41 ? 30 : radius < 61 ? 20
                   : radius < 81 ? 15 : 10;
  std::vector<POINT> disc;
  // The steps all divide 360, so the points are evenly spaced: 4 at radius 2 and 36 above radius
  // 80.
  for (int degrees = 0; degrees < 360; degrees += step) {
    const double alpha = degrees * 2 * kPi / 360;
    disc.push_back(POINT{x + Trunc(std::cos(alpha) * radius), y + Trunc(std::sin(alpha) * radius)});
  }
  dc->Polygon(disc.data(), static_cast<int>(disc.size()));
}

void DrawShapeOutline(const RenderContext& context, const POINT* points, int32_t count, int32_t widthEmu,
                      uint32_t lineStyle, COLORREF color1, COLORREF color2, const DashList* dashes) {
  DeviceContext* dc = context.GetDC();
  if (!dc || !points || count < 2) return;
  const std::vector<POINT> line = WithoutRepeats(points, count);
  // Points that all coincide give no direction to stroke along.
  if (line.size() < 2) return;
  const uint32_t dashStyle = lineStyle & line_style::kDashMask;
  // The measuring pass wants the stroke's extent: it is drawn solid, as a
  // pattern that is never painted would leave nothing to measure.
  const bool patterned = line_style::PatternNumber(lineStyle) != 0 && !context.GetMeasuring();
  // Calls that bring a dash list end here, which stops the recursion. Their width is used as
  // given, because the minimum was applied to the whole line.
  if (dashes) {
    Stroke(context, line, widthEmu, dashStyle, patterned, color1, *dashes);
    return;
  }
  if (dashStyle == line_style::kRound) {
    // Discs at every end and vertex, then each segment with square ends.
    const uint32_t rest = lineStyle & ~line_style::kDashMask;
    // These calls come before the path below is opened, so with a pattern the discs and each
    // segment get a path and a painting of their own.
    DrawShapeOutline(context, line.data(), static_cast<int32_t>(line.size()), widthEmu, rest | line_style::kRoundCaps,
                     color1, color2);
    for (size_t i = 0; i + 1 < line.size(); ++i)
      DrawShapeOutline(context, &line[i], 2, widthEmu, rest | line_style::kNone, color1, color2);
    return;
  }
  int saved = 0;
  if (patterned) {
    // Everything stroked becomes a path, the clip of the pattern.
    saved = dc->SaveDC();
    dc->BeginPath();
  }
  const int64_t w = std::max<int64_t>(widthEmu, kMinimumWidth);
  const DashList list = DashesFor(dashStyle, w);
  auto side = [&](int sideOf, int64_t distance, int64_t width, const DashList& scaled) {
    const PointList offset = OffsetPolygon(line, sideOf, EmuToPixels(context, distance), false);
    DrawShapeOutline(context, offset.data(), static_cast<int32_t>(offset.size()), static_cast<int32_t>(width),
                     lineStyle, color1, color2, &scaled);
  };
  switch (lineStyle & line_style::kCompoundMask) {
    case line_style::kDouble:
      // At w 38100 each line is 12700 wide and centred 12700 from the middle, which leaves a gap
      // of 12700 between them.
      side(1, w / 3, w / 3, Scaled(list, 1, 3));
      side(0, w / 3, w / 3, Scaled(list, 1, 3));
      break;
    case line_style::kThickThin:
      // The thin line is w/5 wide at the left edge and the thick one 3w/5 at the right edge, with
      // a gap of w/5 between.
      side(0, 2 * w / 5, w / 5, Scaled(list, 1, 5));
      side(1, w / 5, 3 * w / 5, Scaled(list, 3, 5));
      break;
    case line_style::kThinThick:
      side(1, 2 * w / 5, w / 5, Scaled(list, 1, 5));
      side(0, w / 5, 3 * w / 5, Scaled(list, 3, 5));
      break;
    case line_style::kTriple: {
      // Two outer lines of w/6, two gaps of w/6 and a middle line of w/3 add up to w.
      side(0, 5 * w / 12, w / 6, Scaled(list, 1, 6));
      side(1, 5 * w / 12, w / 6, Scaled(list, 1, 6));
      const DashList middle = Scaled(list, 1, 3);
      DrawShapeOutline(context, line.data(), static_cast<int32_t>(line.size()), static_cast<int32_t>(w / 3), lineStyle,
                       color1, color2, &middle);
      break;
    }
    default:
      DrawShapeOutline(context, line.data(), static_cast<int32_t>(line.size()), static_cast<int32_t>(w), lineStyle,
                       color1, color2, &list);
      break;
  }
  if (patterned) {
    dc->EndPath();
    // If the path cannot be selected nothing is painted, but the device context is still restored
    // below.
    if (dc->SelectClipPath(context.GetMetafileOutput() ? cf::gdi::RGN_COPY : cf::gdi::RGN_AND)) {
      RECT clip;
      dc->GetClipBox(&clip);
      // Device pixels per pattern pixel: a resolution of 600 gives 8 and 96 gives 1.
      const int32_t scale = std::max(1, EffectiveResolution(context) / 75);
      PatternObject made = CreateResourcePattern(
          context, cf::render::kFirstFillPattern - 1 + line_style::PatternNumber(lineStyle), scale, color1, color2);
      PaintPatternRect(context, made, clip, 1, cf::gdi::SRCCOPY);
      DeletePattern(made);
    }
    dc->RestoreDC(saved);
  }
}
