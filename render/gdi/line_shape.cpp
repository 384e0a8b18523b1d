// Straight lines and their ends.
#include "render/gdi/line_shape.h"

#include <algorithm>
#include <cmath>

#include "render/gdi/geometry.h"
#include "render/gdi/preset_shape.h"
#include "render/gdi/shape_fill.h"
#include "render/gdi/shape_outline.h"

namespace {

using cf::gdi::POINT;
using cf::render::kHalfPi;
using cf::render::kPi;

int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

POINT Offset(const POINT& p, double angle, double k) {
  return POINT{p.x + Trunc(std::cos(angle) * k), p.y + Trunc(std::sin(angle) * k)};
}

// LineEndSize counts in 1/300 inch and one such unit is 3048 EMU, so the size becomes EMU before
// the context scales it to pixels. A normal end on a 12700 EMU line measures 34.29 units, which
// gives 104515 EMU.
int32_t EndPixels(const RenderContext& context, int32_t classValue, int32_t width) {
  const double size = LineEndSize(classValue, width);
  return EmuToPixels(context, static_cast<int64_t>(std::trunc(size * 12700 / 300 * 72)));
}

}  // namespace

double LineEndSize(int32_t classValue, int32_t widthEmu) {
  const double w = widthEmu;
  switch (classValue) {
    case 16:
    case 64:
      return std::max(w * 10.41 / 12700 + 23.88, 31.0);
    case 32:
    case 128:
      return std::max(w * 18.74 / 12700 + 32.55, 46.0);
    default:
      return std::max(w * 6.24 / 12700 + 15.6, 19.0);
  }
}

void DrawLineShape(const RenderContext& context, int32_t x, int32_t y, int32_t w, int32_t h, const ViewShape& shape) {
  if (!shape.line) return;
  const ShapeLine& line = *shape.line;
  const POINT s{x, y}, e{x + w, y + h};
  const double angle = LineAngle(s, e);
  // The squares are summed as doubles because int32_t products could overflow. A negative w or h
  // does no harm here, since the angle carries the direction.
  const int32_t length = Trunc(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
  auto at = [&](double t) { return Offset(s, angle, t); };
  POINT from = s, to = e;
  if (line.headType != 0) {
    // Bits 0xC0 of the size byte choose the length and bits 0x30 the breadth, so the two vary
    // independently.
    const int32_t a = EndPixels(context, line.headSize & 0xC0, line.width);
    const int32_t b = EndPixels(context, line.headSize & 0x30, line.width);
    DrawLineEnd(context, shape, at(a), s, a, b, angle, 0);
    const int type = line.headType & 0x0F;
    // The stroke starts inside the head so that its blunt end does not show at the tip. With a =
    // 12 a triangle starts it at 9, three pixels inside the base, and a stealth head at 8, which
    // is the notch DrawLineEnd cuts a third of the way from base to tip. Other types leave it at
    // s.
    if (type == line_end::kTriangle) from = at(a - 3);
    if (type == line_end::kStealth) from = at(2 * a / 3);
  }
  if (line.tailType != 0) {
    const int32_t a = EndPixels(context, line.tailSize & 0xC0, line.width);
    const int32_t b = EndPixels(context, line.tailSize & 0x30, line.width);
    DrawLineEnd(context, shape, at(length - a), e, a, b, angle, 1);
    const int type = line.tailType & 0x0F;
    if (type == line_end::kTriangle) to = at(length - a + 3);
    if (type == line_end::kStealth) to = at(length - 2 * a / 3);
  }
  // Without dash bits the connecting segment is left out, although the ends above have been drawn.
  if ((line.style & line_style::kDashMask) != line_style::kNone) {
    const POINT segment[2] = {from, to};
    DrawShapeOutline(context, segment, 2, line.width, line.style, line.foreColor, line.backColor);
  }
}

void DrawLineEnd(const RenderContext& context, const ViewShape& shape, const POINT& base, const POINT& tip,
                 int32_t along, int32_t across, double angle, int end) {
  if (!shape.line) return;
  const ShapeLine& line = *shape.line;
  const int type = (end == 0 ? line.headType : line.tailType) & 0x0F;
  const double theta = end == 1 ? angle : angle + kPi;  // from the base toward the tip
  const double a = along, b = across;
  // A solid fill, or the line's pattern.
  const uint32_t fillStyle = line.style & 0x7FF00u;
  auto fill = [&](const PointList& points) {
    FillShapePolygon(context, points.data(), static_cast<int32_t>(points.size()), fillStyle, line.foreColor,
                     line.backColor);
  };
  const POINT q1 = Offset(base, theta - kHalfPi, b / 2), q2 = Offset(base, theta + kHalfPi, b / 2);
  switch (type) {
    case line_end::kTriangle:
      fill({q1, tip, q2, base});
      break;
    case line_end::kStealth:
      fill({q1, tip, q2, Offset(base, theta, a / 3), q1});
      break;
    case line_end::kDiamond: {
      // The diamond is centred on the tip, so half of it reaches past the end of the line.
      const POINT d1 = Offset(tip, theta - kHalfPi, b / 2), d2 = Offset(tip, theta, a / 2);
      const POINT d3 = Offset(tip, theta + kHalfPi, b / 2), d4 = Offset(tip, theta + kPi, a / 2);
      fill({d1, d2, d3, d4, d1});
      break;
    }
    case line_end::kOval: {
      PointList oval;
      oval.reserve(80);
      EllipseArcPoints(oval, RECT{tip.x - along / 2, tip.y - across / 2, tip.x + along / 2, tip.y + across / 2}, 0, 360);
      // In a small oval neighbouring points can round to the same pixel; the repeats are dropped
      // before filling.
      RemoveRepeatedPoints(oval);
      fill(oval);
      break;
    }
    case line_end::kArrow: {
      const POINT open[3] = {q1, tip, q2};
      DrawShapeOutline(context, open, 3, line.width, (line.style & 0x3F00u) | line_style::kRound, line.foreColor,
                       line.backColor);
      break;
    }
    default:
      break;
  }
}
