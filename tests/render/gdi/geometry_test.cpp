// Polygon geometry: directions, parallel polylines with mitred and cut
// corners, rotation, rounded corners and arcs.
#include <gtest/gtest.h>

#include <cmath>

#include "render/gdi/geometry.h"

namespace cf::test {
namespace {

using cf::render::kHalfPi;
using cf::render::kPi;

TEST(Geometry, LineAngleIsExactForAxisParallelLines) {
  EXPECT_EQ(LineAngle(0, 0, 0, -5), kPi + kHalfPi);
  EXPECT_EQ(LineAngle(0, 0, -5, 0), kPi);
  EXPECT_EQ(LineAngle(0, 0, 5, 0), 0.0);
  EXPECT_EQ(LineAngle(0, 0, 0, 5), kHalfPi);
  EXPECT_EQ(LineAngle(3, 3, 3, 3), kHalfPi);  // two equal points point down
  EXPECT_NEAR(LineAngle(0, 0, 5, 5), kPi / 4, 1e-9);
  // The four quadrants agree with the two-argument arc tangent.
  const int d[][2] = {{3, -4}, {-3, -4}, {-3, 4}, {3, 4}, {7, -1}, {-1, 9}};
  for (const auto& v : d) {
    double want = std::atan2(static_cast<double>(v[1]), static_cast<double>(v[0]));
    if (want < 0) want += 2 * M_PI;
    EXPECT_NEAR(LineAngle(10, 10, 10 + v[0], 10 + v[1]), want, 1e-8) << v[0] << "," << v[1];
  }
}

TEST(Geometry, OffsetPolygonPutsTheParallelLineOnTheAskedSide) {
  const POINT line[] = {{0, 0}, {100, 0}};
  const PointList right = OffsetPolygon(line, 2, 1, 10, false);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[0], (POINT{0, 10}));
  EXPECT_EQ(right[1], (POINT{100, 10}));
  const PointList left = OffsetPolygon(line, 2, 0, 10, false);
  EXPECT_EQ(left[0], (POINT{0, -10}));
  EXPECT_EQ(left[1], (POINT{100, -10}));
  EXPECT_EQ(OffsetPolygon(line, 2, 0, 0, false)[1], (POINT{100, 0}));  // no distance: a copy
}

TEST(Geometry, CornersAreMitredOrCutSquare) {
  // A right angle (right, then down) offset on its outer side lies 10 from
  // both edges: a miter of 14.64, each coordinate 10.35, truncated.
  const POINT corner[] = {{0, 100}, {100, 100}, {100, 200}};
  const PointList outer = OffsetPolygon(corner, 3, 0, 10, false);
  ASSERT_EQ(outer.size(), 3u);
  EXPECT_EQ(outer[1], (POINT{110, 90}));
  const PointList inner = OffsetPolygon(corner, 3, 1, 10, false);
  EXPECT_EQ(inner[1], (POINT{90, 110}));
  // A 10-degree spike on its outer side is cut square with two points;
  // asked not to cut, it keeps its long miter.
  const int32_t tipX = 100 + static_cast<int32_t>(std::cos(170 * M_PI / 180) * 100);
  const int32_t tipY = 100 + static_cast<int32_t>(std::sin(170 * M_PI / 180) * 100);
  const POINT spike[] = {{0, 100}, {100, 100}, {tipX, tipY}};
  const PointList cut = OffsetPolygon(spike, 3, 0, 10, false);
  EXPECT_EQ(cut.size(), 4u);
  const PointList mitred = OffsetPolygon(spike, 3, 0, 10, true);
  ASSERT_EQ(mitred.size(), 3u);
  EXPECT_GT(mitred[1].x, 200);
}

TEST(Geometry, AClosedSquareOffsetInwardStaysClosed) {
  const POINT square[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
  const PointList in = OffsetPolygon(square, 5, 1, 10, false);
  ASSERT_EQ(in.size(), 5u);
  EXPECT_EQ(in.front(), in.back());
  EXPECT_EQ(in[0], (POINT{10, 10}));
  EXPECT_EQ(in[2], (POINT{90, 90}));
  const PointList out = OffsetPolygon(square, 5, 0, 10, false);
  EXPECT_EQ(out.front(), out.back());
  EXPECT_EQ(out[1], (POINT{110, -10}));
}

TEST(Geometry, RotatePointsTurnsClockwiseThenMoves) {
  POINT p[] = {{10, 0}, {-10, 0}, {0, 10}};
  RotatePoints(0, 0, 90, p, 3);
  EXPECT_EQ(p[0], (POINT{0, 10}));
  EXPECT_EQ(p[1], (POINT{0, -10}));
  EXPECT_EQ(p[2], (POINT{-10, 0}));
  POINT q[] = {{3, 4}};
  RotatePoints(100, 200, 0, q, 1);
  EXPECT_EQ(q[0], (POINT{103, 204}));
}

TEST(Geometry, RoundedRectanglesAndArcs) {
  // Radius 100: 5-degree steps, 17 points per corner arc, closed.
  const PointList big = RoundRectPoints(RECT{0, 0, 400, 300}, 100);
  EXPECT_EQ(big.size(), 4u * 17 + 8 + 1);
  EXPECT_EQ(big.front(), big.back());
  EXPECT_EQ(big.front(), (POINT{0, 100}));
  const PointList small = RoundRectPoints(RECT{0, 0, 40, 30}, 10);
  EXPECT_EQ(small.size(), 4u * 8 + 8 + 1);
  // An arc from 0 to 360 ends exactly on its start point; the four
  // quarter points lie on the box's edges.
  PointList arc;
  EllipseArcPoints(arc, RECT{0, 0, 400, 200}, 0, 360);
  EXPECT_EQ(arc.size(), 73u);
  EXPECT_EQ(arc.front(), (POINT{400, 100}));
  EXPECT_EQ(arc.back(), arc.front());
  EXPECT_EQ(arc[18], (POINT{200, 200}));
  EXPECT_EQ(arc[36], (POINT{0, 100}));
  EXPECT_EQ(arc[54], (POINT{200, 0}));
  PointList smallArc;
  EllipseArcPoints(smallArc, RECT{10, 10, 50, 30}, 90, 180);
  EXPECT_EQ(smallArc.size(), 10u);  // 10-degree steps when both radii are below 91
  EXPECT_EQ(smallArc.front(), (POINT{30, 30}));
  EXPECT_EQ(smallArc.back(), (POINT{10, 20}));
}

}  // namespace
}  // namespace cf::test
