// Polygon geometry the shape, outline, border and text renderers share:
// the direction of a line, the polyline parallel to another one, rotation
// of a shape's points, and the point lists of rounded corners and ellipse
// arcs. Angles follow the screen: x grows to the right, y downward, so an
// angle grows clockwise as seen.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi_objects.h"


using POINT = cf::gdi::POINT;
using PointList = std::vector<POINT>;

namespace cf::render {
// The constants of the drawing's angles.
inline constexpr double kPi = 3.141592654;
inline constexpr double kHalfPi = 1.570796327;
}  // namespace cf::render

// The direction from the first point to the second, radians in [0, 2 pi);
// exactly pi/2 for two equal points.
double LineAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
inline double LineAngle(const POINT& a, const POINT& b) { return LineAngle(a.x, a.y, b.x, b.y); }

// The polyline at a distance from the given one, on side 0 (the left of
// the direction of travel) or 1 (its right). Sharp outer corners are cut
// square unless noBevel is set, so the result holds up to twice as many
// points. A closed list (first point equal to the last) stays closed.
PointList OffsetPolygon(const POINT* points, size_t count, int side, int32_t distance, bool noBevel);
inline PointList OffsetPolygon(const PointList& points, int side, int32_t distance, bool noBevel) {
  return OffsetPolygon(points.data(), points.size(), side, distance, noBevel);
}

// Turns each point about the origin by whole degrees (clockwise as seen),
// then moves it by the offset.
void RotatePoints(int32_t dx, int32_t dy, int32_t degrees, POINT* points, size_t count);

// The closed outline of a rectangle with rounded corners of a radius.
PointList RoundRectPoints(const RECT& rect, int32_t radius);

// Appends the points of an arc of the ellipse inscribed in the rectangle,
// from one angle to another (whole degrees, both included).
void EllipseArcPoints(PointList& out, const RECT& rect, int32_t fromDegrees, int32_t toDegrees);

