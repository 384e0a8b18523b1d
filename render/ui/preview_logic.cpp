// Scroll, drag and paint arithmetic of the preview window.
#include "render/ui/preview_logic.h"

#include <algorithm>
#include <cmath>

namespace cf::render::ui {

// A page of 0 counts as 1, which leaves the whole range reachable. A maximum of 999 with a page of
// 200 gives 800, and a page larger than the range gives the minimum.
int32_t MaxScrollPosition(const ScrollBarState& bar) {
  const int64_t top = static_cast<int64_t>(bar.maximum) - std::max(bar.page, 1) + 1;
  return static_cast<int32_t>(std::max<int64_t>(bar.minimum, top));
}

int32_t DoScroll(ScrollBarState& bar, int32_t request, int32_t thumb) {
  const int64_t old = bar.position;
  int64_t next = old;
  switch (request) {
    // A line is a tenth of the page in whole numbers, so a page of 200 moves 20 and a page below
    // 10 does not move.
    case kLineUp: next = old - bar.page / 10; break;
    case kLineDown: next = old + bar.page / 10; break;
    case kPageUp: next = old - bar.page; break;
    case kPageDown: next = old + bar.page; break;
    case kThumbTrack: next = thumb; break;
    case kTop: next = bar.minimum; break;
    case kBottom: next = bar.maximum; break;
    default: break;  // thumb position, end scroll: the position stays
  }
  // The upper bound is raised to the minimum because std::clamp needs its bounds in order, even
  // for an inverted range.
  next = std::clamp<int64_t>(next, bar.minimum, std::max(bar.minimum, bar.maximum));
  // The bar itself keeps the position below maximum - page + 1.
  next = std::min<int64_t>(next, MaxScrollPosition(bar));
  bar.position = static_cast<int32_t>(next);
  // Going from 100 to 130 answers -30: the contents move up or left by 30.
  return static_cast<int32_t>(old - next);
}

// Client y grows downwards, so dy < 0 points up. Each quadrant adds its quarter turns to an acute
// angle: (1, 1) gives 90 + 45 = 135 degrees. A zero dx or dy matches no branch and gives 0.
double DragAngle(int32_t dx, int32_t dy) {
  constexpr double q = 1.570796327;
  double a = 0;
  if (dy > 0 && dx > 0)
    a = q + std::atan(static_cast<double>(dy) / dx);
  else if (dy > 0 && dx < 0)
    a = 2 * q + std::atan(static_cast<double>(-dx) / dy);
  else if (dy < 0 && dx > 0)
    a = std::atan(static_cast<double>(dx) / -dy);
  else if (dy < 0 && dx < 0)
    a = 3 * q + std::atan(static_cast<double>(dy) / dx);
  return a * 360 / 2 / 3.141592654;
}

int32_t CursorForAngle(double degrees) {
  // Each direction covers 45 degrees around its centre: 135 is below 157.5 and gives 3, down and
  // right. From 337.5 on the circle wraps to up.
  static constexpr double kBounds[] = {22.5, 67.5, 112.5, 157.5, 202.5, 247.5, 292.5, 337.5};
  for (int32_t i = 0; i < 8; ++i)
    if (degrees < kBounds[i]) return i;
  return 0;
}

DragStep DragScrollStep(int32_t x, int32_t y, int32_t width, int32_t height, int32_t horizontal, int32_t vertical) {
  int32_t dx = x - width / 2;
  int32_t dy = y - height / 2;
  // DragAngle needs both parts non-zero. The 1 put in adds no movement, since 1 / 20 and 1 / 10
  // are both 0.
  if (dx == 0) dx = 1;
  if (dy == 0) dy = 1;
  auto move = [](int32_t position, int32_t d, int32_t extent) {
    // Outside the client area the page moves twice as fast.
    const int64_t next = position + static_cast<int64_t>(std::abs(d) < extent / 2 ? d / 20 : d / 10);
    // The bar's own upper limit is applied later by DoScroll. With an extent of 400, x = 300 moves
    // 5 and x = 450 moves 25.
    return static_cast<int32_t>(std::clamp<int64_t>(next, 0, INT32_MAX));
  };
  DragStep step;
  step.horizontal = move(horizontal, dx, width);
  step.vertical = move(vertical, dy, height);
  step.cursor = CursorForAngle(DragAngle(dx, dy));
  return step;
}

int32_t ZoomRound(int32_t value, int32_t zoom) {
  return static_cast<int32_t>(std::lround(static_cast<double>(value) * zoom / 100.0));
}

PaintPlan PlanPaint(const PageGeometry& g, int32_t sx, int32_t sy) {
  PaintPlan p{};
  // This truncates where ZoomRound rounds: 33 at 150 % is 49 here and 50 there.
  auto z = [&](int32_t v) { return static_cast<LONG>(static_cast<int64_t>(v) * g.zoom / 100); };
  const LONG wz = z(g.width), hz = z(g.height);
  const LONG ox = g.offsetX, oy = g.offsetY;
  // Four bands right, left, above and below the page. Without centring offsets the left and above
  // bands are empty.
  p.desk[0] = RECT{wz, -oy, wz + 16384, 16384 - oy};
  p.desk[1] = RECT{-ox, -oy, 0, 16384 - oy};
  p.desk[2] = RECT{-ox, -oy, 16384 - ox, 0};
  p.desk[3] = RECT{-ox, hz, 16384 - ox, hz + 16384};
  p.page = RECT{0, 0, wz, hz};

  const int32_t grow = ZoomRound(16, g.zoom);
  // Client pixel = logical unit - scroll position + offset.
  const LONG shiftX = ox - sx, shiftY = oy - sy;
  p.contentClip = RECT{ZoomRound(g.marginLeft, g.zoom) - grow + shiftX, ZoomRound(g.marginTop, g.zoom) - grow + shiftY,
                       ZoomRound(g.width - g.marginRight, g.zoom) + grow + shiftX,
                       ZoomRound(g.height - g.marginBottom, g.zoom) + grow + shiftY};

  const int32_t left = g.strips[0], top = g.strips[1], right = g.strips[2], bottom = g.strips[3];
  p.strips[0] = RECT{0, 0, wz, z(top)};
  p.strips[1] = RECT{z(g.width - right), 0, wz, hz};
  p.strips[2] = RECT{0, z(g.height - bottom), wz, hz};
  p.strips[3] = RECT{0, 0, z(left), hz};
  // The hatch stays fixed to the page while it scrolls.
  auto mod8 = [](int32_t v) { return ((v % 8) + 8) % 8; };
  p.hatchOrigin = POINT{7 - mod8(sx), 7 - mod8(sy)};

  const LONG l = z(g.marginLeft), t = z(g.marginTop), r = z(g.width - g.marginRight), b = z(g.height - g.marginBottom);
  p.margin[0] = POINT{l, t};
  p.margin[1] = POINT{r, t};
  p.margin[2] = POINT{r, b};
  p.margin[3] = POINT{l, b};
  p.margin[4] = POINT{l, t};
  return p;
}

}  // namespace cf::render::ui
