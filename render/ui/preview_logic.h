// The preview window's arithmetic, apart from any screen: scroll requests,
// one step of the drag scroll with its direction cursor, and where a paint
// puts the desk, the page, the clip of the page's contents, the hatched
// strips the printer cannot print and the margins.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_objects.h"
#include "platform/win/types.h"

namespace cf::render::ui {

using cf::gdi::POINT;

// Scroll requests, as the scroll bars send them.
enum ScrollRequest : int32_t {
  kLineUp = 0,
  kLineDown = 1,
  kPageUp = 2,
  kPageDown = 3,
  kThumbPosition = 4,
  kThumbTrack = 5,
  kTop = 6,
  kBottom = 7,
  kEndScroll = 8,
};

// One scroll bar: range minimum..maximum, the page it shows and the
// position. The position never passes maximum - page + 1.
struct ScrollBarState {
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t page = 0;
  int32_t position = 0;
};

// The highest position the bar takes.
int32_t MaxScrollPosition(const ScrollBarState& bar);
// Moves the bar by the request (a thumb request to `thumb`, the full
// position) and answers the amount the contents move: old position minus
// new one.
int32_t DoScroll(ScrollBarState& bar, int32_t request, int32_t thumb);

// One drag-scroll step: where the bars go and which direction cursor shows.
struct DragStep {
  int32_t horizontal = 0;
  int32_t vertical = 0;
  int32_t cursor = 0;  // 0 up, then clockwise to 7 up and left
};
// The pointer at (x, y) in a client area of width x height, the bars at
// (horizontal, vertical).
DragStep DragScrollStep(int32_t x, int32_t y, int32_t width, int32_t height, int32_t horizontal, int32_t vertical);
// The direction in degrees clockwise from straight up of (dx, dy), neither 0.
double DragAngle(int32_t dx, int32_t dy);
// The direction cursor for an angle in degrees.
int32_t CursorForAngle(double degrees);
// The cursor shown while the pointer is in the client area and no drag runs.
inline constexpr int32_t kMoveCursor = 8;

// What a paint needs of the page: its paper and margins, the strips the
// printer cannot print (left, top, right, bottom), all in device units at
// 100 %, the drawing zoom and the centring offsets.
struct PageGeometry {
  int32_t width = 0, height = 0;
  int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  int32_t strips[4] = {0, 0, 0, 0};
  int32_t zoom = 100;
  int32_t offsetX = 0, offsetY = 0;
};

// Where one paint puts its figures. Desk, page, strips and margins are in
// the page's logical units (0, 0 its top-left corner at the drawing zoom);
// the clip of the contents in client pixels.
struct PaintPlan {
  RECT desk[4];
  RECT page;
  RECT contentClip;  // the printable area grown by 16 units at 100 %, on the client
  RECT strips[4];
  POINT hatchOrigin;
  POINT margin[5];  // the closed margin rectangle
};
// The plan for the bars at (scrollX, scrollY).
PaintPlan PlanPaint(const PageGeometry& page, int32_t scrollX, int32_t scrollY);
// v x zoom / 100 rounded half away from zero.
int32_t ZoomRound(int32_t value, int32_t zoom);

}  // namespace cf::render::ui
