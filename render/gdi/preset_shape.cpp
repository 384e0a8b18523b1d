// The preset shapes as point lists in their box.
#include "render/gdi/preset_shape.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/device_context.h"
#include "render/gdi/line_shape.h"
#include "render/gdi/shape_fill.h"
#include "render/gdi/shape_outline.h"

namespace {

using cf::gdi::POINT;
using cf::render::kPi;

int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

// The arc of the ellipse in box b from one angle to another, each point
// moved by (dx, dy); reversed, from its last point to its first.
PointList Arc(const RECT& b, int32_t from, int32_t to, int32_t dx, int32_t dy, bool reversed = false) {
  // The points are computed in box b as given and shifted afterwards, so one box can serve the
  // arcs at several corners of a shape. Reversal lets a curve that bends the other way continue an
  // outline without a jump.
  PointList arc;
  arc.reserve(80);
  EllipseArcPoints(arc, b, from, to);
  for (POINT& p : arc) {
    p.x += dx;
    p.y += dy;
  }
  if (reversed) std::reverse(arc.begin(), arc.end());
  return arc;
}

// Joins the lists end to end without dropping shared end points; callers pass the result through
// Repeatless for that. Between two parts whose ends differ, the outline gets a straight edge.
PointList Join(std::initializer_list<PointList> parts) {
  PointList out;
  out.reserve(400);
  for (const PointList& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

PointList Repeatless(PointList points) {
  RemoveRepeatedPoints(points);
  return points;
}

// The shape's lists in its box (x, y, w, h).
class ShapeDrawing {
 public:
  ShapeDrawing(const RenderContext& context, const ViewShape& shape, int32_t x, int32_t y, int32_t w, int32_t h)
      : m_context(context), m_shape(shape), m_x(x), m_y(y), m_w(w), m_h(h), m_m(std::min(w, h)) {}

  // The points are relative to the box's own corner at (0, 0); DrawShapePolygon turns them and
  // moves them into place. Where a shape has several parts, the fills come before the outlines
  // they would otherwise cover.
  void Draw() {
    const int32_t w = m_w, h = m_h, m = m_m;
    const int64_t a1 = m_shape.adjust1, a2 = m_shape.adjust2;
    // Takes a share of a length, with the product in 64 bits so that it cannot overflow before the
    // division. A width of 200 with an adjustment of 5400 in 21600 gives 50.
    auto adj = [](int64_t length, int64_t adjust, int64_t unit) {
      return static_cast<int32_t>(length * adjust / unit);
    };
    switch (m_shape.kind) {
      case shape_kind::kRect:
        Both({{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}});
        break;
      case shape_kind::kTriangle:
        Both({{0, h}, {adj(w, a1, 21600), 0}, {w, h}, {0, h}});
        break;
      case shape_kind::kRightTriangle:
        Both({{0, 0}, {w, h}, {0, h}, {0, 0}});
        break;
      case shape_kind::kDiamond:
        Both({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}, {w / 2, 0}});
        break;
      case shape_kind::kParallelogram: {
        const int32_t d = adj(w, a1, 21600);
        // At d = 0 or d = w corners fall together, and Repeatless removes the doubles. The shapes
        // below use it for the same reason.
        Both(Repeatless({{0, h}, {d, 0}, {w, 0}, {w - d, h}, {0, h}}));
        break;
      }
      case shape_kind::kTrapezoid: {
        const int32_t d = adj(w, a1, 21600);
        Both(Repeatless({{d, 0}, {w - d, 0}, {w, h}, {0, h}, {d, 0}}));
        break;
      }
      case shape_kind::kPentagon:
        Both({{w / 2, 0}, {w, h * 69 / 182}, {w - w * 9 / 46, h}, {w * 9 / 46, h}, {0, h * 69 / 182}, {w / 2, 0}});
        break;
      case shape_kind::kHexagon: {
        const int32_t d = adj(w, a1, 21600);
        Both(Repeatless({{0, h / 2}, {d, 0}, {w - d, 0}, {w, h / 2}, {w - d, h}, {d, h}, {0, h / 2}}));
        break;
      }
      case shape_kind::kOctagon: {
        // Half the shorter side is scaled by 10800, so an adjustment of 10800 brings the corners
        // to the middle of that side. With m = 100 and an adjustment of 5400 the cut is 25.
        const int32_t d = adj(m / 2, a1, 10800);
        Both(Repeatless({{0, d}, {d, 0}, {w - d, 0}, {w, d}, {w, h - d}, {w - d, h}, {d, h}, {0, h - d}, {0, d}}));
        break;
      }
      case shape_kind::kPlus: {
        const int32_t d = adj(m / 2, a1, 10800);
        Both(Repeatless({{0, d},
                         {d, d},
                         {d, 0},
                         {w - d, 0},
                         {w - d, d},
                         {w, d},
                         {w, h - d},
                         {w - d, h - d},
                         {w - d, h},
                         {d, h},
                         {d, h - d},
                         {0, h - d},
                         {0, d}}));
        break;
      }
      case shape_kind::kRoundRect:
        Both(RoundRectPoints(RECT{0, 0, w, h}, adj(m / 2, a1, 10800)));
        break;
      case shape_kind::kEllipse:
        // Both 0 and 360 degrees are included, so the arc closes itself.
        Both(Arc(RECT{0, 0, w, h}, 0, 360, 0, 0));
        break;
      case shape_kind::kPlaque: {
        const int32_t r = adj(m, a1, 21600);
        const RECT b{0, 0, 2 * r, 2 * r};
        // The box centre is (r, r), so these shifts centre one circle on each corner of the shape,
        // and each quarter bites inward. The arcs run from the top left corner to the bottom left,
        // the bottom right and the top right; the straight sides arise where one arc ends and the
        // next begins.
        PointList list = Join({Arc(b, 0, 90, -r, -r), Arc(b, 270, 360, -r, h - r), Arc(b, 180, 270, w - r, h - r),
                               Arc(b, 90, 180, w - r, -r)});
        // The last arc ends at (w - r, 0), so the first point is repeated to close the top side.
        list.push_back(list.front());
        Both(Repeatless(std::move(list)));
        break;
      }
      case shape_kind::kCube: {
        const int32_t d = adj(m, a1, 21600);
        // The front keeps the fill colour, the top is lightened to 120 percent and the right side
        // darkened to 80.
        Polygon(Repeatless({{0, d}, {w - d, d}, {w - d, h}, {0, h}, {0, d}}), kShapeFill, 100);
        Polygon(Repeatless({{d, 0}, {w, 0}, {w - d, d}, {0, d}, {d, 0}}), kShapeFill, 120);
        Polygon(Repeatless({{w, 0}, {w - d, d}, {w - d, h}, {w, h - d}, {w, 0}}), kShapeFill, 80);
        Polygon({{0, d}, {w - d, d}, {w - d, h}, {0, h}, {0, d}}, kShapeOutline, 100);
        // The top and side outlines are left open: the edges they share with faces already
        // outlined are missing from their lists, so each edge is stroked once.
        Polygon({{0, d}, {d, 0}, {w, 0}, {w - d, d}}, kShapeOutline, 100);
        Polygon({{w, 0}, {w, h - d}, {w - d, h}}, kShapeOutline, 100);
        break;
      }
      case shape_kind::kBevel: {
        const int32_t d = adj(m, a1, 21600);
        const PointList centre = Repeatless({{d, d}, {w - d, d}, {w - d, h - d}, {d, h - d}, {d, d}});
        Polygon(centre, kShapeFill, 100);
        // The four slopes are shaded as if lit from the upper left: left 140, top 120, bottom 80
        // and right 60 percent.
        Polygon(Repeatless({{d, d}, {0, 0}, {w, 0}, {w - d, d}, {d, d}}), kShapeFill, 120);
        Polygon(Repeatless({{0, 0}, {d, d}, {d, h - d}, {0, h}, {0, 0}}), kShapeFill, 140);
        Polygon(Repeatless({{0, h}, {d, h - d}, {w - d, h - d}, {w, h}, {0, h}}), kShapeFill, 80);
        Polygon(Repeatless({{w, 0}, {w, h}, {w - d, h - d}, {w - d, d}, {w, 0}}), kShapeFill, 60);
        Polygon(Repeatless({{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}}), kShapeOutline, 100);
        Polygon(centre, kShapeOutline, 100);
        Polygon({{0, 0}, {d, d}}, kShapeOutline, 100);
        Polygon({{0, h}, {d, h - d}}, kShapeOutline, 100);
        Polygon({{w, h}, {w - d, h - d}}, kShapeOutline, 100);
        Polygon({{w, 0}, {w - d, d}}, kShapeOutline, 100);
        break;
      }
      case shape_kind::kCan: {
        const int32_t d = adj(h, a1, 21600);
        const RECT e{0, 0, w, d};
        // d is the height of the lid's ellipse. The body goes from the right end of the lid down,
        // along the lower half of the same ellipse moved to the bottom, and up to the left end. It
        // stays open at the top, where the lid is painted over it afterwards.
        PointList body = Join({{{w, d / 2}}, Arc(e, 0, 180, 0, h - d), {{0, d / 2}}});
        body = Repeatless(std::move(body));
        const PointList top = Repeatless(Arc(e, 0, 360, 0, 0));
        Polygon(body, kShapeFill, 100);
        Polygon(top, kShapeFill, 120);
        Polygon(body, kShapeOutline, 100);
        Polygon(top, kShapeOutline, 100);
        break;
      }
      case shape_kind::kFoldedCorner: {
        const int32_t dx = adj(w, a1, 21600), dy = adj(h, a1, 21600);
        const PointList main = Repeatless({{0, 0}, {w, 0}, {w, dy}, {dx, h}, {0, h}, {0, 0}});
        Polygon(main, kShapeFill, 100);
        PointList flap = Repeatless(Flap(dx, dy));
        Polygon(flap, kShapeFill, 80);
        // The closing point is taken off for the outline, since the edge from (dx, h) to (w, dy)
        // belongs to the main shape and is stroked with it below.
        if (flap.size() > 1) flap.pop_back();
        Polygon(flap, kShapeOutline, 100);
        Polygon(main, kShapeOutline, 100);
        break;
      }
      case shape_kind::kLeftBracket: {
        const int32_t d = adj(h, a1, 21600);
        // The box is twice as wide as the shape, so its left half alone gives the curves. The list
        // runs from (w, h) to (0, h - d), straight up to (0, d) and on to (w, 0); it stays open on
        // the right.
        const RECT b{0, 0, 2 * w, 2 * d};
        Both(Repeatless(Join({Arc(b, 90, 180, 0, h - 2 * d), Arc(b, 180, 270, 0, 0)})));
        break;
      }
      case shape_kind::kRightBracket: {
        const int32_t d = adj(h, a1, 21600);
        const RECT b{0, 0, 2 * w, 2 * d};
        Both(Repeatless(Join({Arc(b, 270, 360, -w, 0), Arc(b, 0, 90, -w, h - 2 * d)})));
        break;
      }
      case shape_kind::kLeftBrace: {
        const int32_t d = adj(h, a1, 21600), c = adj(h, a2, 21600);
        const RECT b{0, 0, w, 2 * d};
        // c is the height of the middle point, half of h when the second adjustment is 10800. The
        // path climbs from (w, h) to (w / 2, c + d), out to the point (0, c), back to (w / 2, c -
        // d) and up to (w, 0). The two middle arcs curve the opposite way, so they are walked in
        // reverse.
        Both(Repeatless(Join({Arc(b, 90, 180, w / 2, h - 2 * d), Arc(b, 270, 360, -w / 2, c, true),
                              Arc(b, 0, 90, -w / 2, c - 2 * d, true), Arc(b, 180, 270, w / 2, 0)})));
        break;
      }
      case shape_kind::kRightBrace: {
        const int32_t d = adj(h, a1, 21600), c = adj(h, a2, 21600);
        const RECT b{0, 0, w, 2 * d};
        Both(Repeatless(Join({Arc(b, 270, 360, -w / 2, 0), Arc(b, 90, 180, w / 2, c - 2 * d, true),
                              Arc(b, 180, 270, w / 2, c, true), Arc(b, 0, 90, -w / 2, h - 2 * d)})));
        break;
      }
      case shape_kind::kBracketPair: {
        const int32_t r = adj(m, a1, 21600);
        const RECT b{0, 0, 2 * r, 2 * r};
        const PointList left = Join({Arc(b, 90, 180, 0, h - 2 * r), Arc(b, 180, 270, 0, 0)});
        const PointList right = Join({Arc(b, 270, 360, w - 2 * r, 0), Arc(b, 0, 90, w - 2 * r, h - 2 * r)});
        // The left list ends at the top and the right one starts there, so joined they go round
        // the whole body for the fill. The outlines are drawn apart, which leaves the top and
        // bottom without a stroke.
        Polygon(Repeatless(Join({left, right})), kShapeFill, 100);
        Polygon(Repeatless(left), kShapeOutline, 100);
        Polygon(Repeatless(right), kShapeOutline, 100);
        break;
      }
      case shape_kind::kBracePair: {
        const int32_t r = adj(m, a1, 21600), c = h / 2;
        const RECT b{0, 0, 2 * r, 2 * r};
        const PointList left = Join({Arc(b, 90, 180, 2 * r, h - 2 * r), Arc(b, 270, 360, 0, c, true),
                                     Arc(b, 0, 90, 0, c - 2 * r, true), Arc(b, 180, 270, 2 * r, 0)});
        const PointList right = Join({Arc(b, 270, 360, w - 2 * r, 0), Arc(b, 90, 180, w, c - 2 * r, true),
                                      Arc(b, 180, 270, w, c, true), Arc(b, 0, 90, w - 2 * r, h - 2 * r)});
        PointList both = Join({left, right});
        if (!both.empty()) both.push_back(both.front());
        Polygon(Repeatless(std::move(both)), kShapeFill, 100);
        Polygon(Repeatless(left), kShapeOutline, 100);
        Polygon(Repeatless(right), kShapeOutline, 100);
        break;
      }
      case shape_kind::kLine:
        // A line bypasses DrawShapePolygon and its rotation: it gets the box itself, whose signed
        // width and height already hold its direction.
        DrawLineShape(m_context, m_x, m_y, m_w, m_h, m_shape);
        break;
      default:
        break;  // kinds not drawn, the inverse line among them
    }
  }

 private:
  void Both(const PointList& points) { Polygon(points, kShapeBoth, 100); }
  void Polygon(const PointList& points, int32_t parts, int32_t brightness) {
    DrawShapePolygon(m_context, m_x, m_y, m_w, m_h, points, m_shape, parts, brightness);
  }

  // The folded corner's flap: a curve from (w, dy) to (dx, h) through 21
  // points of the corner's box, closed.
  PointList Flap(int32_t dx, int32_t dy) const {
    static constexpr int kCurve[21][2] = {{704, 26},  {646, 51},  {599, 68},  {565, 79},  {544, 85},  {518, 92},
                                          {491, 98},  {482, 100}, {453, 105}, {440, 107}, {418, 109}, {405, 111},
                                          {359, 110}, {338, 108}, {320, 105}, {302, 101}, {284, 95},  {266, 87},
                                          {235, 68},  {211, 45},  {197, 27}};
    // The corner's box reaches from (dx, dy) to (w, h), and the curve is given in 756ths of it.
    // With a box 378 wide and high, the first point (704, 26) lands at 352 across and 13 down.
    const int64_t fw = m_w - dx, fh = m_h - dy;
    PointList flap;
    flap.reserve(30);
    flap.push_back(POINT{m_w, dy});
    for (const auto& pq : kCurve)
      flap.push_back(POINT{dx + static_cast<int32_t>(fw * pq[0] / 756), dy + static_cast<int32_t>(fh * pq[1] / 756)});
    flap.push_back(POINT{dx, m_h});
    flap.push_back(POINT{m_w, dy});
    return flap;
  }

  // Both are held by reference, so the drawing must not outlive them; DrawPresetShape uses it as a
  // temporary within one statement.
  const RenderContext& m_context;
  const ViewShape& m_shape;
  int32_t m_x, m_y, m_w, m_h, m_m;
};

}  // namespace

// Drops a point equal to its successor but keeps the last two whatever they are, so a list never
// shrinks below two points. A A B C C becomes A B C C. Equal points that are not neighbours stay,
// which preserves the closing point of a closed list.
void RemoveRepeatedPoints(PointList& points) {
  if (points.size() <= 2) return;
  PointList out;
  out.reserve(points.size());
  for (size_t i = 0; i + 2 < points.size(); ++i)
    if (!(points[i] == points[i + 1])) out.push_back(points[i]);
  out.push_back(points[points.size() - 2]);
  out.push_back(points.back());
  points = std::move(out);
}

// Tells where the box's corner goes when the box turns about its centre. RotatePoints turns about
// the corner instead, so moving its result here gives the same picture. For a box of 80 x 60 the
// centre is (40, 30) and the radius 50; half a turn takes the corner to about the opposite one.
POINT RotatedBoxOrigin(int32_t x, int32_t y, int32_t w, int32_t h, const ViewShape& shape) {
  if (shape.rotation == 0) return POINT{x, y};
  const int32_t cx = w / 2, cy = h / 2;
  const int32_t r = Trunc(std::sqrt(static_cast<double>(cx) * cx + static_cast<double>(cy) * cy) + 0.5);
  const double alpha = LineAngle(cx, cy, 0, 0) + shape.rotation * 2 * kPi / 360;
  return POINT{x + cx + Trunc(r * std::cos(alpha)), y + cy + Trunc(r * std::sin(alpha))};
}

void DrawShapePolygon(const RenderContext& context, int32_t x, int32_t y, int32_t w, int32_t h, const PointList& points,
                      const ViewShape& shape, int32_t parts, int32_t brightness) {
  if (points.size() < 2) return;
  // RotatePoints changes the points in place, while callers such as the bevel pass the same list
  // again for the outline.
  PointList list = points;  // exactly the count
  const POINT origin = RotatedBoxOrigin(x, y, w, h, shape);
  // This is needed without rotation too, since it also moves the points from the box's own
  // coordinates to the device's.
  RotatePoints(origin.x, origin.y, shape.rotation, list.data(), list.size());
  if ((parts & kShapeFill) && shape.fill) {
    int channels[3];
    // Each channel is scaled by the percentage and capped so that it cannot spill over a byte: at
    // 120 percent 200 becomes 240, and 230 would be 276 and stays at 255. The second colour passes
    // unscaled.
    for (int i = 0; i < 3; ++i)
      channels[i] = static_cast<int>(std::min<int64_t>(
          255, int64_t{static_cast<int32_t>((shape.fill->color1 >> (8 * i)) & 0xFF)} * brightness / 100));
    const COLORREF color = cf::gdi::RGB(channels[0], channels[1], channels[2]);
    // Under a compound outline the fill reaches to the middle of its width.
    const bool compound =
        shape.line && (shape.line->style & line_style::kCompoundMask) != line_style::kSingle;
    const PointList fill =
        compound ? OffsetPolygon(list, 0, EmuToPixels(context, shape.line->width / 2), false) : list;
    FillShapePolygon(context, fill.data(), static_cast<int32_t>(fill.size()), shape.fill->style, color,
                     shape.fill->color2);
  }
  // The outline follows the original list, not the widened one of the fill, and goes on top of it.
  if ((parts & kShapeOutline) && shape.line)
    DrawShapeOutline(context, list.data(), static_cast<int32_t>(list.size()), shape.line->width, shape.line->style,
                     shape.line->foreColor, shape.line->backColor);
}

void DrawPresetShape(cf::gdi::DeviceContext* dc, RenderContext& context, const RECT& box, const ViewShape& shape,
                     bool noTransform) {
  if (!dc) return;
  // The context's own device context is put back at the end; a return added between the two calls
  // would leave the context drawing to dc. A null dc leaves everything untouched.
  cf::gdi::DeviceContext* kept = context.GetDC();
  context.SetDC(dc);
  int32_t x = box.left, y = box.top;
  int32_t w = box.right - box.left, h = box.bottom - box.top;
  if (!noTransform) {
    // Brings negative and large angles into 0 to 359, so -90 is treated as 270.
    const int32_t rotation = ((shape.rotation % 360) + 360) % 360;
    if (shape.kind != shape_kind::kLine) {
      // Turned a quarter, the shape's own box is the given one turned about its centre.
      if ((rotation >= 45 && rotation <= 134) || (rotation >= 225 && rotation <= 314)) {
        // Both shifts need the old width and height, so they come before the swap. A box of 100 x
        // 40 at (0, 0) becomes 40 x 100 at (30, -30), and its centre stays at (50, 20).
        x += w / 2 - h / 2;
        y += h / 2 - w / 2;
        std::swap(w, h);
      }
    } else if (rotation >= 90 && rotation <= 179) {
      // A line is not turned but drawn along another diagonal of its box, starting from the corner
      // its quarter turn leads to: here from the top right to the bottom left.
      x = box.right;
      w = -w;
    } else if (rotation >= 180 && rotation <= 269) {
      x = box.right;
      y = box.bottom;
      w = -w;
      h = -h;
    } else if (rotation >= 270) {
      y = box.bottom;
      h = -h;
    }
    if (shape.flipH) {
      // Mirrors by starting at the far side with a negative width: x = 10 and w = 100 become 110
      // and -100. The same span is covered, and points at 0 and w trade places.
      x += w;
      w = -w;
    }
    if (shape.flipV) {
      y += h;
      h = -h;
    }
  }
  ShapeDrawing(context, shape, x, y, w, h).Draw();
  context.SetDC(kept);
}
