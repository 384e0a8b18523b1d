// Directions, parallel polylines, rotation, rounded corners and arcs.
#include "render/gdi/geometry.h"

#include <cmath>
#include <cstdlib>

namespace {

using cf::render::kHalfPi;
using cf::render::kPi;

constexpr double kTwoPi = 2 * kPi;
constexpr double kThreeHalfPi = kPi + kHalfPi;

double Radians(int32_t degrees) { return degrees * 2 * kPi / 360; }

int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

// An angle brought into [0, 2 pi).
double Wrap(double a) {
  // fmod keeps the sign, so a negative angle gets a full turn added: -pi/2 becomes 3 pi/2. A tiny
  // negative can round up to exactly 2 pi, which the last test brings back to 0.
  a = std::fmod(a, kTwoPi);
  if (a < 0) a += kTwoPi;
  if (a >= kTwoPi) a -= kTwoPi;
  return a;
}

// The offset point of one corner: vertex v, incoming direction a1,
// outgoing a2. Appends one point, or the two of a square cut.
void OffsetCorner(PointList& out, const POINT& v, double a1, double a2, int side, int32_t d, bool noBevel) {
  // The sweep from the outgoing edge to the reversed incoming one, on the
  // requested side (clockwise for the right, side 1).
  const double sweep = side == 1 ? Wrap(a1 + kPi - a2) : Wrap(a2 - (a1 + kPi));
  const double theta = sweep / 2;
  const double bisector = side == 1 ? a2 + theta : a2 - theta;
  const double s = std::sin(theta);
  // The distance from the vertex to where the two offset edges meet, plus 0.5 against the later
  // truncation. For d 10 a right angle gives 14.64 and a straight join 10.5. An edge folded back
  // on itself has theta 0 and keeps its vertex instead of dividing by zero.
  const double miter = theta == 0 ? 0.0 : std::fabs(d / s) + 0.5;
  const bool outer = sweep > kPi;
  // Only outer corners grow long spikes. Past six times the distance the corner is cut square: one
  // point d beyond the vertex on the incoming edge, one d before it on the outgoing edge, both
  // moved d sideways.
  if (!noBevel && outer && miter > 6.0 * d) {
    const double normal = side == 1 ? kHalfPi : -kHalfPi;
    out.push_back(POINT{v.x + Trunc(d * std::cos(a1) + d * std::cos(a1 + normal)),
                        v.y + Trunc(d * std::sin(a1) + d * std::sin(a1 + normal))});
    out.push_back(POINT{v.x + Trunc(-d * std::cos(a2) + d * std::cos(a2 + normal)),
                        v.y + Trunc(-d * std::sin(a2) + d * std::sin(a2 + normal))});
    return;
  }
  // The offset is truncated, not the point: the same corner gives the same
  // shape wherever it lies.
  out.push_back(POINT{v.x + Trunc(miter * std::cos(bisector)), v.y + Trunc(miter * std::sin(bisector))});
}

}  // namespace

// The angle lies in [0, 2 pi) with y growing downward, so straight down is pi/2. Two equal points
// also give pi/2.
double LineAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2) return y2 < y1 ? kThreeHalfPi : kHalfPi;
  if (y1 == y2) return x2 < x1 ? kPi : 0.0;
  const double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
  // Each quadrant divides two positive lengths and adds its own base angle: a step of (-1, -1)
  // gives pi/4 + pi, and (1, -1) gives pi/4 + 3 pi/2.
  if (y1 > y2) {
    if (x1 > x2) return std::atan(-dy / -dx) + kPi;
    return std::atan(dx / -dy) + kThreeHalfPi;
  }
  if (x1 > x2) return std::atan(-dx / dy) + kHalfPi;
  return std::atan(dy / dx);
}

PointList OffsetPolygon(const POINT* points, size_t count, int side, int32_t distance, bool noBevel) {
  PointList out;
  if (!points || count == 0) return out;
  if (distance == 0 || count == 1) return PointList(points, points + count);
  // A square cut adds two points, so this is the most a list can need.
  out.reserve(2 * count);
  // A list is closed when it repeats its first point at the end; two equal points alone don't
  // count.
  const bool closed = count > 2 && points[0] == points[count - 1];
  for (size_t i = 0; i < count; ++i) {
    const bool first = i == 0, last = i + 1 == count;
    if (closed && (first || last)) {
      if (last) {
        // The closing point is the joining vertex again: the list ends where it began.
        out.push_back(out.front());
        continue;
      }
      // The joining corner comes in along the last edge and goes out along the first.
      OffsetCorner(out, points[0], LineAngle(points[count - 2], points[count - 1]), LineAngle(points[0], points[1]),
                   side, distance, noBevel);
      continue;
    }
    // At the ends of an open list the offset is square to the end edge.
    const double a2 = last ? LineAngle(points[i - 1], points[i]) : LineAngle(points[i], points[i + 1]);
    // An end has one edge only; using it for both directions makes a straight join, so the point
    // moves at right angles to the edge.
    const double a1 = first ? a2 : LineAngle(points[i - 1], points[i]);
    OffsetCorner(out, points[i], a1, a2, side, distance, noBevel || first || last);
  }
  return out;
}

void RotatePoints(int32_t dx, int32_t dy, int32_t degrees, POINT* points, size_t count) {
  const double delta = Radians(degrees);
  for (size_t i = 0; i < count; ++i) {
    POINT& p = points[i];
    // Rotation is about the origin and comes before the shift. At 0 degrees it is skipped, so
    // truncation can't alter the coordinates.
    if (degrees != 0) {
      const double r = std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y);
      const double alpha = std::atan2(static_cast<double>(p.y), static_cast<double>(p.x));
      p = POINT{Trunc(r * std::cos(alpha + delta)), Trunc(r * std::sin(alpha + delta))};
    }
    p.x += dx;
    p.y += dy;
  }
}

PointList RoundRectPoints(const RECT& rect, int32_t q) {
  PointList out;
  // Enough for the finer step: four arcs of 17 points, eight edge ends and the closing point make
  // 77.
  out.reserve(80);
  const int32_t step = q >= 91 ? 5 : 10;
  const LONG l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  auto arc = [&](int32_t from, int32_t below, int32_t cx, int32_t cy) {
    for (int32_t a = from; a < below; a += step)
      out.push_back(POINT{Trunc(std::cos(Radians(a)) * q) + cx, Trunc(std::sin(Radians(a)) * q) + cy});
  };
  out.push_back(POINT{l, t + q});
  // Arcs start one step in and stop short of their end, because the edge ends are added separately
  // with exact coordinates.
  arc(180 + step, 270, l + q, t + q);
  out.push_back(POINT{l + q, t});
  out.push_back(POINT{r - q, t});
  arc(270 + step, 360, r - q, t + q);
  out.push_back(POINT{r, t + q});
  out.push_back(POINT{r, b - q});
  arc(step, 90, r - q, b - q);
  out.push_back(POINT{r - q, b});
  out.push_back(POINT{l + q, b});
  arc(90 + step, 180, l + q, b - q);
  out.push_back(POINT{l, b - q});
  // When the height is exactly 2q, the left edge has no length and the outline already ends on its
  // first point.
  if (!(out.back() == out.front())) out.push_back(out.front());
  return out;
}

void EllipseArcPoints(PointList& out, const RECT& rect, int32_t fromDegrees, int32_t toDegrees) {
  // The corners may come in either order.
  const LONG left = std::min(rect.left, rect.right), top = std::min(rect.top, rect.bottom);
  const LONG right = std::max(rect.left, rect.right), bottom = std::max(rect.top, rect.bottom);
  const int32_t rx = (right - left) / 2, ry = (bottom - top) / 2;
  const int32_t step = rx < 91 && ry < 91 ? 10 : 5;
  for (int32_t a = fromDegrees; a <= toDegrees; a += step) {
    // Negative angles are brought into 0 to 359, so -90 counts as 270. Quarter points take the
    // rectangle's edges directly: a width of 101 halves to 50, and left + 2 * 50 would miss the
    // right edge by one.
    switch (((a % 360) + 360) % 360) {
      case 0:
        out.push_back(POINT{right, top + ry});
        break;
      case 90:
        out.push_back(POINT{left + rx, bottom});
        break;
      case 180:
        out.push_back(POINT{left, top + ry});
        break;
      case 270:
        out.push_back(POINT{left + rx, top});
        break;
      default:
        out.push_back(POINT{Trunc(std::cos(Radians(a)) * rx) + left + rx, Trunc(std::sin(Radians(a)) * ry) + top + ry});
    }
  }
}

