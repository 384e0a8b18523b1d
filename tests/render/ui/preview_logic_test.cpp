// The preview window's arithmetic: scroll requests, the drag step and its
// cursor, and where a paint puts desk, page, clip, strips and margins.
#include "render/ui/preview_logic.h"

#include <gtest/gtest.h>

namespace cf::render::ui {
namespace {

// Each case scrolls a fresh bar. DoScroll changes the position in place and returns old position
// minus new, so a move down is negative: line down goes from 100 to 120 and returns -20. A line is
// a tenth of the page, 200 / 10 = 20, and the last position is 1000 - 200 + 1 = 801.
TEST(PreviewScroll, RequestsMoveByTheirAmounts) {
  struct Case {
    const char* name;
    int32_t request;
    int32_t thumb;
    int32_t start;
    int32_t expectedPosition;
  };
  // Range 0..1000, page 200: the bar stops at 801.
  const Case cases[] = {
      {"line down", kLineDown, 0, 100, 120},   {"line up", kLineUp, 0, 100, 80},
      {"page down", kPageDown, 0, 100, 300},   {"page up", kPageUp, 0, 100, 0},
      {"thumb track", kThumbTrack, 0, 100, 0}, {"thumb track far", kThumbTrack, 70000, 100, 801},
      {"top", kTop, 0, 500, 0},                {"bottom", kBottom, 0, 100, 801},
      {"thumb position", kThumbPosition, 7, 100, 100}, {"end scroll", kEndScroll, 7, 100, 100},
      {"page down at the end", kPageDown, 0, 700, 801},
  };
  for (const Case& c : cases) {
    ScrollBarState bar{0, 1000, 200, c.start};
    const int32_t amount = DoScroll(bar, c.request, c.thumb);
    EXPECT_EQ(bar.position, c.expectedPosition) << c.name;
    // Comparing with the clamped position matters at the ends: page down from 700 would reach 900,
    // stops at 801 and returns -101, not -200.
    EXPECT_EQ(amount, c.start - c.expectedPosition) << c.name;
  }
}

// 70000 does not fit in 16 bits, where it would wrap to 4464. The bar ends at 200000 - 500 + 1 =
// 199501, so no clamping hides a cut value.
TEST(PreviewScroll, ThumbPositionsPast16BitsAreTakenWhole) {
  ScrollBarState bar{0, 200000, 500, 0};
  EXPECT_EQ(DoScroll(bar, kThumbTrack, 70000), -70000);
  EXPECT_EQ(bar.position, 70000);
}

// Integer division makes a line of a page of 9 come to 9 / 10 = 0. A page step still moves by the
// full 9.
TEST(PreviewScroll, ALineOfASmallPageMovesNothing) {
  ScrollBarState bar{0, 1000, 9, 50};
  EXPECT_EQ(DoScroll(bar, kLineDown, 0), 0);
  EXPECT_EQ(DoScroll(bar, kPageDown, 0), -9);
}

// The centre of 600 by 400 is (300, 200), so both offsets are 0 and the positions 50 and 60 come
// back unchanged. Angles run clockwise from straight up, which makes down-right 135 degrees and
// cursor 135 / 45 = 3.
TEST(PreviewDrag, PointerAtTheCentreMovesNothingAndPointsDownRight) {
  const DragStep step = DragScrollStep(300, 200, 600, 400, 50, 60);
  EXPECT_EQ(step.horizontal, 50);
  EXPECT_EQ(step.vertical, 60);
  EXPECT_EQ(step.cursor, 3);
  EXPECT_NEAR(DragAngle(1, 1), 135.0, 1e-6);
}

TEST(PreviewDrag, OutsideTheAreaMovesTwiceAsFast) {
  // 400 right of the centre of 600 wide: outside, 40 a step.
  EXPECT_EQ(DragScrollStep(700, 200, 600, 400, 0, 0).horizontal, 40);
  // 200 right: inside, 10 a step.
  EXPECT_EQ(DragScrollStep(500, 200, 600, 400, 0, 0).horizontal, 10);
  // Towards the top-left corner: never below 0.
  const DragStep up = DragScrollStep(0, 0, 600, 400, 5, 5);
  // The corner lies left of and above the centre, so the step would take both positions from 5 to
  // less than 0.
  EXPECT_EQ(up.horizontal, 0);
  EXPECT_EQ(up.vertical, 0);
}

// The cursors are numbered clockwise from up, one for each 45 degrees. The last case, just left of
// straight up, is about 359.4 degrees and must wrap round to cursor 0.
TEST(PreviewDrag, CursorFollowsTheDirection) {
  struct Case {
    int32_t dx, dy, cursor;
  };
  const Case cases[] = {{1, -100, 0}, {100, -100, 1}, {100, 1, 2}, {100, 100, 3}, {1, 100, 4},
                        {-100, 100, 5}, {-100, -1, 6}, {-100, -100, 7}, {-1, -100, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(DragScrollStep(300 + c.dx, 200 + c.dy, 600, 400, 0, 0).cursor, c.cursor) << c.dx << "," << c.dy;
  // A sector includes its lower bound: 337.5 already belongs to cursor 0 and 22.5 to cursor 1.
  EXPECT_EQ(CursorForAngle(337.5), 0);
  EXPECT_EQ(CursorForAngle(22.4), 0);
  EXPECT_EQ(CursorForAngle(22.5), 1);
}

// The page size is cut, not rounded: 1123 at 50 % is 561.5 and gives 561. The bottom margin line
// is then 561 - 36 = 525. The outline's fifth point returns to its first, and the hatch origin
// moves up by 6, the remainder of the scroll of 30 divided by 8.
TEST(PreviewPaint, PlanAtHalfZoom) {
  PageGeometry g;
  g.width = 794;
  g.height = 1123;
  g.marginLeft = 68;
  g.marginTop = 72;
  g.marginRight = 68;
  g.marginBottom = 72;
  g.strips[0] = 16;
  g.strips[1] = 16;
  g.strips[2] = 16;
  g.strips[3] = 16;
  g.zoom = 50;
  g.offsetX = 100;
  g.offsetY = 0;
  const PaintPlan p = PlanPaint(g, 0, 30);
  EXPECT_EQ(p.page.right, 397);
  EXPECT_EQ(p.page.bottom, 561);
  EXPECT_EQ(p.desk[0].left, 397);
  EXPECT_EQ(p.desk[1].left, -100);
  EXPECT_EQ(p.desk[1].right, 0);
  EXPECT_EQ(p.desk[3].top, 561);
  // Printable area grown by 16 units at 100 %: 8 here, shifted by (ox - sx, oy - sy).
  EXPECT_EQ(p.contentClip.left, 34 - 8 + 100);
  EXPECT_EQ(p.contentClip.top, 36 - 8 - 30);
  EXPECT_EQ(p.contentClip.right, 363 + 8 + 100);
  EXPECT_EQ(p.strips[0].bottom, 8);
  EXPECT_EQ(p.strips[1].left, 389);
  EXPECT_EQ(p.margin[0].x, 34);
  EXPECT_EQ(p.margin[2].y, 525);
  EXPECT_EQ(p.margin[4].x, p.margin[0].x);
  EXPECT_EQ(p.hatchOrigin.x, 7);
  EXPECT_EQ(p.hatchOrigin.y, 7 - 6);
}

// The exact values are 1.5, -1.5 and 2.56. Adding a half and rounding down would give -1 for the
// second.
TEST(PreviewPaint, RoundingIsHalfAwayFromZero) {
  EXPECT_EQ(ZoomRound(3, 50), 2);
  EXPECT_EQ(ZoomRound(-3, 50), -2);
  EXPECT_EQ(ZoomRound(16, 16), 3);
}

}  // namespace
}  // namespace cf::render::ui
