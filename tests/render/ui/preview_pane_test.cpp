// The preview window on the virtual display: what a paint shows, scrolling
// by the exposed strip, the drag scroll, capture loss and paints while
// loading.
#include "render/ui/preview_pane.h"

#include <gtest/gtest.h>

#include "platform/ui/window_table.h"
#include "tests/platform/pixel_probe.h"
#include "tests/render/ui/window_fixture.h"

namespace cf::test {
namespace {

using render::ui::PreviewPane;

// Holds a pane inside a registered host window, laid out and painted once before a test's body
// starts. The member order matters: the pane refers to the document, so the document is declared
// first and destroyed after it, and the host window outlives both. The host's number is assigned
// in the constructor's body and given back before any member goes.
struct PaneSetup {
  explicit PaneSetup(int32_t zoom = 100) : pane(document) {
    host_number = ui::RegisterWidget(host.box);
    EXPECT_TRUE(pane.AttachTo(host_number));
    // GTK gives a widget its real size only once events run. Until then the width is 1 or less,
    // and centring or scroll ranges worked out from it would be wrong.
    Settle(3000, [&] { return pane.ClientSize().cx > 1; });
    Lay(zoom);
  }
  ~PaneSetup() { ui::UnregisterWindow(host_number); }
  // The view's part: bars and centring for the zoom.
  void Lay(int32_t zoom) {
    const gdi::SIZE c = pane.ClientSize();
    document.geometry.zoom = zoom;
    const int32_t zw = 800 * zoom / 100, zh = 1000 * zoom / 100;
    // A page wider than the window gets offset 0, because the difference goes negative; scrolling
    // then reaches the rest.
    document.geometry.offsetX = std::max((c.cx - zw) / 2, 0);
    document.geometry.offsetY = std::max((c.cy - zh) / 2, 0);
    // The last position is range - page + 1, so the extra 1 in the page makes it exactly the
    // hidden width. At 100 % in a window 500 wide it is 800 - 501 + 1 = 300; a page that fits
    // gives 0.
    pane.SetScrollBar(0, zw, std::min(c.cx, zw) + 1, 0);
    pane.SetScrollBar(1, zh, std::min(c.cy, zh) + 1, 0);
    // The count is read before the request, so the wait ends on a paint made with the new layout
    // and not on an earlier one.
    const int before = document.pages;
    pane.Invalidate(true);
    Settle(3000, [&] { return document.pages > before; });
    Settle(60);
  }
  HostWindow host;
  BlockDocument document;
  PreviewPane pane;
  ui::WindowNumber host_number = 0;
};

// A COLORREF holds blue in the high byte and red in the low one, so 0xFF0000 is blue and 0x0000FF
// is red.
constexpr COLORREF kGrey = 0x808080, kWhite = 0xFFFFFF, kBlue = 0xFF0000, kRed = 0x0000FF, kHatch = 0xC0C0C0;

TEST_F(WindowTest, APaintShowsDeskPageHatchAndMargins) {
  PaneSetup s(25);
  auto shot = Screenshot(s.pane.DrawingArea());
  ASSERT_TRUE(shot);
  const Pixels p(*shot);
  const int32_t ox = s.document.geometry.offsetX, oy = s.document.geometry.offsetY;
  // The desk probe sits 5 pixels left of the page, so there must be desk at that side for it to
  // mean anything.
  ASSERT_GT(ox, 10);
  EXPECT_EQ(p.At(ox - 5, oy + 10), kGrey);
  EXPECT_EQ(p.At(ox + 12, oy + 12), kWhite);  // between the strip (5) and the margin (25)
  EXPECT_EQ(p.At(ox + 100, oy + 120), kBlue);
  // The hatch in the strips, the dotted margin line at 25.
  EXPECT_GT(p.CountWhere([](COLORREF c) { return c == kHatch; }), 50);
  // The count runs down the left margin line over 170 rows. A solid line would make all 170 red, a
  // missing one none, so the bounds accept only a broken line.
  int reds = 0;
  for (int y = oy + 30; y < oy + 200; ++y) reds += p.At(ox + 25, y) == kRed;
  EXPECT_GT(reds, 40);
  EXPECT_LT(reds, 170);  // dotted, not solid
  // Header and footer must be drawn once for each page drawn, however many paints the window
  // system asked for.
  EXPECT_EQ(s.document.headerFooters, s.document.pages);
}

TEST_F(WindowTest, WithoutHatchAndMarginsOnlyThePageShows) {
  PaneSetup s(25);
  // The setup has already painted with hatch and margins on, so the change shows only after a new
  // whole paint.
  s.document.hatch = s.document.margins = false;
  const int before = s.document.pages;
  s.pane.Invalidate(true);
  Settle(3000, [&] { return s.document.pages > before; });
  Settle(60);
  auto shot = Screenshot(s.pane.DrawingArea());
  ASSERT_TRUE(shot);
  const Pixels p(*shot);
  EXPECT_EQ(p.CountWhere([](COLORREF c) { return c == kHatch || c == kRed; }), 0);
}

TEST_F(WindowTest, WithoutAPageTheWindowIsWhite) {
  PaneSetup s(25);
  s.document.hasPage = false;
  // With no page to draw, the document's page count is no sign of a paint, so the wait follows the
  // pane's painted pixels.
  const int64_t before = s.pane.PaintedPixels();
  s.pane.Invalidate(true);
  Settle(3000, [&] { return s.pane.PaintedPixels() > before; });
  Settle(60);
  auto shot = Screenshot(s.pane.DrawingArea());
  ASSERT_TRUE(shot);
  const Pixels p(*shot);
  EXPECT_EQ(p.CountWhere([](COLORREF c) { return c != kWhite; }), 0);
}

TEST_F(WindowTest, WhileLoadingNothingIsDrawnUntilLoadingEnds) {
  PaneSetup s(25);
  s.document.loading = true;
  const int before = s.document.pages;
  s.pane.Invalidate(true);
  // A paint that must not happen gives nothing to wait for, so the test lets a fixed time pass and
  // then looks at the count.
  Settle(100);
  EXPECT_EQ(s.document.pages, before);
  s.document.loading = false;
  // Here the end of loading is only a flag in the document, so the test asks for the paint itself.
  s.pane.Invalidate(true);
  Settle(3000, [&] { return s.document.pages > before; });
  EXPECT_GT(s.document.pages, before);
}

TEST_F(WindowTest, ScrollingDrawsOnlyTheExposedStrip) {
  PaneSetup s(100);
  const gdi::SIZE c = s.pane.ClientSize();
  const render::ui::ScrollBarState bar = s.pane.GetScrollBar(1);
  // The setup's whole paints are already counted. Without the reset the strip could not be told
  // from them.
  s.pane.ResetPaintCount();
  s.pane.Scroll(1, render::ui::kLineDown);
  Settle(60);
  // One line is a tenth of the page, cut to an integer: a window 300 high has a page of 301 and
  // moves 30 rows. Only those rows, over the full width, may be painted.
  const int32_t moved = bar.page / 10;
  EXPECT_EQ(s.pane.GetScrollPosition(1), moved);
  EXPECT_EQ(s.pane.PaintedPixels(), int64_t{c.cx} * moved);
  // What the moved pixels and the strip make is what a whole paint makes.
  const Pixels scrolled(*s.pane.Image());
  // The position stays as it is while everything is drawn afresh, and Update paints before it
  // returns. Any difference is then a fault in the moved pixels or the strip.
  s.pane.Invalidate(true);
  s.pane.Update();
  const Pixels whole(*s.pane.Image());
  int differ = 0;
  for (int y = 0; y < c.cy; ++y)
    for (int x = 0; x < c.cx; ++x) differ += scrolled.At(x, y) != whole.At(x, y);
  EXPECT_EQ(differ, 0);
}

TEST_F(WindowTest, TheThumbTakesPositionsAsTheyAre) {
  PaneSetup s(100);
  s.pane.Scroll(1, render::ui::kThumbTrack, 300);
  // The hidden height depends on the size the window really got, so 300 is expected only where the
  // bar reaches that far.
  EXPECT_EQ(s.pane.GetScrollPosition(1), std::min(300, render::ui::MaxScrollPosition(s.pane.GetScrollBar(1))));
  s.pane.Scroll(1, render::ui::kBottom);
  EXPECT_EQ(s.pane.GetScrollPosition(1), render::ui::MaxScrollPosition(s.pane.GetScrollBar(1)));
}

TEST_F(WindowTest, ADragStepMovesThePageTowardsThePointer) {
  PaneSetup s(100);
  const gdi::SIZE c = s.pane.ClientSize();
  // Right of the centre by a quarter of the width, below it by 40.
  const int32_t x = c.cx / 2 + c.cx / 4, y = c.cy / 2 + 40;
  // Both bars start at 0, so the step computed from positions 0 and 0 gives the new positions
  // directly, and the pane must agree with the plain arithmetic.
  const render::ui::DragStep want = render::ui::DragScrollStep(x, y, c.cx, c.cy, 0, 0);
  s.pane.DragTimerStep(x, y);
  EXPECT_EQ(s.pane.GetScrollPosition(0), want.horizontal);
  EXPECT_EQ(s.pane.GetScrollPosition(1), want.vertical);
  EXPECT_GT(want.horizontal, 0);
  EXPECT_EQ(s.pane.CursorShown(), want.cursor);
}

TEST_F(WindowTest, TheButtonHeldScrollsTowardsThePointerUntilReleased) {
  PaneSetup s(100);
  GtkWidget* area = s.pane.DrawingArea();
  const gdi::SIZE c = s.pane.ClientSize();
  // The pointer itself is moved as well as the press sent, so the event and the pointer's real
  // place agree while the timer runs.
  MovePointer(area, c.cx - 2, c.cy / 2);
  SendPointer(area, GDK_BUTTON_PRESS, c.cx - 2, c.cy / 2);
  EXPECT_TRUE(s.pane.IsDragging());
  EXPECT_TRUE(s.pane.TimerRunning());
  // The wait ends early once more than 30 is reached, but the check asks only for some movement,
  // so a slow machine still passes.
  Settle(2000, [&] { return s.pane.GetScrollPosition(0) > 30; });
  EXPECT_GT(s.pane.GetScrollPosition(0), 0);
  EXPECT_EQ(s.pane.CursorShown(), 2);  // pointing right
  SendPointer(area, GDK_BUTTON_RELEASE, c.cx - 2, c.cy / 2);
  EXPECT_FALSE(s.pane.TimerRunning());
  EXPECT_EQ(s.pane.CursorShown(), render::ui::kMoveCursor);
  const int32_t stopped = s.pane.GetScrollPosition(0);
  // The time given here would let a timer that was still running move the page again.
  Settle(80);
  EXPECT_EQ(s.pane.GetScrollPosition(0), stopped);
}

TEST_F(WindowTest, LosingTheGrabStopsTheDragScroll) {
  PaneSetup s(100);
  GtkWidget* area = s.pane.DrawingArea();
  const gdi::SIZE c = s.pane.ClientSize();
  MovePointer(area, c.cx - 2, c.cy - 2);
  SendPointer(area, GDK_BUTTON_PRESS, c.cx - 2, c.cy - 2);
  ASSERT_TRUE(s.pane.TimerRunning());
  GdkEvent* broken = gdk_event_new(GDK_GRAB_BROKEN);
  // gdk_event_free drops a reference on the event's window, so the event needs one of its own;
  // without it the widget's window would lose a reference it still needs.
  broken->grab_broken.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(area)));
  gtk_widget_event(area, broken);
  gdk_event_free(broken);
  EXPECT_FALSE(s.pane.TimerRunning());
  EXPECT_FALSE(s.pane.IsDragging());
  const int32_t h = s.pane.GetScrollPosition(0), v = s.pane.GetScrollPosition(1);
  Settle(80);
  EXPECT_EQ(s.pane.GetScrollPosition(0), h);
  EXPECT_EQ(s.pane.GetScrollPosition(1), v);
}

TEST_F(WindowTest, AResizeTellsTheDocument) {
  PaneSetup s(100);
  const int before = s.document.resized;
  gtk_window_resize(GTK_WINDOW(s.host.window), 500, 360);
  Settle(3000, [&] { return s.document.resized > before; });
  EXPECT_GT(s.document.resized, before);
}

TEST_F(WindowTest, AWindowOfAnotherProgramHoldsThePane) {
  // An X11 window made apart from GTK's widgets stands for another program's.
  GdkWindowAttr attributes{};
  attributes.width = 300;
  attributes.height = 200;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.window_type = GDK_WINDOW_TOPLEVEL;
  GdkWindow* foreign = gdk_window_new(nullptr, &attributes, 0);
  gdk_window_show(foreign);
  // A host hands the bare id; the table takes it as an X11 window.
  const ui::WindowNumber number = ui::AcceptHostWindow(static_cast<intptr_t>(gdk_x11_window_get_xid(foreign)));
  // Accepting the same X11 id again, or the number already given for it, must yield the same
  // number and not a second entry.
  EXPECT_EQ(ui::AcceptHostWindow(static_cast<intptr_t>(gdk_x11_window_get_xid(foreign))), number);
  EXPECT_EQ(ui::AcceptHostWindow(number), number);
  BlockDocument document;
  {
    // The inner scope destroys this pane before the foreign window that holds it is destroyed.
    PreviewPane pane(document);
    EXPECT_TRUE(pane.AttachTo(number));
    Settle(3000, [&] { return pane.ClientSize().cx > 1; });
    EXPECT_GT(pane.ClientSize().cx, 100);
  }
  gdk_window_destroy(foreign);
  Settle(30);
  // The window is gone: the number resolves to nothing.
  BlockDocument other;
  PreviewPane pane(other);
  EXPECT_FALSE(pane.AttachTo(number));
  // This number was never handed out here, so it must fail just as the number of the destroyed
  // window does.
  EXPECT_FALSE(pane.AttachTo(0x7777));
  ui::UnregisterWindow(number);
}

}  // namespace
}  // namespace cf::test
