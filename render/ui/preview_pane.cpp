// The preview window over GTK: a drawing area and two scroll bars.
#include "render/ui/preview_pane.h"

#include <cairo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/ui/ui_display.h"

namespace cf::render::ui {
namespace {

using cf::gdi::DeviceContext;

// The direction cursors, up and then clockwise, and the four-headed arrow.
constexpr const char* kCursorNames[] = {"n-resize", "ne-resize", "e-resize", "se-resize", "s-resize",
                                        "sw-resize", "w-resize", "nw-resize", "move"};

constexpr COLORREF kDeskColour = 0x808080;
constexpr COLORREF kHatchColour = 0xC0C0C0;
// A COLORREF keeps red in its lowest byte, so this is red.
constexpr COLORREF kMarginColour = 0x0000FF;

// Inverted rectangles count as empty too, which is how Intersect reports that two rectangles do
// not meet.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Disjoint input gives an inverted result: columns 0..10 and 20..30 give left 20 and right 10.
// Test the result with Empty before using its width or height.
RECT Intersect(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

gboolean DrawCallback(GtkWidget*, cairo_t* cr, gpointer pane) {
  static_cast<PreviewPane*>(pane)->OnDraw(cr);
  return TRUE;
}

void SizeCallback(GtkWidget*, GdkRectangle* allocation, gpointer pane) {
  static_cast<PreviewPane*>(pane)->OnSizeChanged(allocation->width, allocation->height);
}

gboolean PressCallback(GtkWidget*, GdkEventButton* event, gpointer pane) {
  // GTK reports a double click as an extra event of another type after the second press; the type
  // check keeps it from starting the drag again.
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) static_cast<PreviewPane*>(pane)->ButtonDown();
  return TRUE;
}

gboolean ReleaseCallback(GtkWidget*, GdkEventButton* event, gpointer pane) {
  if (event->button == 1) static_cast<PreviewPane*>(pane)->ButtonUp();
  return TRUE;
}

gboolean GrabBrokenCallback(GtkWidget*, GdkEvent*, gpointer pane) {
  static_cast<PreviewPane*>(pane)->CaptureLost();
  return FALSE;
}

// A wheel step is a line request, a tenth of the visible page. Bar 1 is the vertical one, bar 0
// the horizontal one.
gboolean WheelCallback(GtkWidget*, GdkEventScroll* event, gpointer pane) {
  auto* p = static_cast<PreviewPane*>(pane);
  switch (event->direction) {
    case GDK_SCROLL_UP: p->Scroll(1, kLineUp); break;
    case GDK_SCROLL_DOWN: p->Scroll(1, kLineDown); break;
    case GDK_SCROLL_LEFT: p->Scroll(0, kLineUp); break;
    case GDK_SCROLL_RIGHT: p->Scroll(0, kLineDown); break;
    default: break;
  }
  return TRUE;
}

void HorizontalChanged(GtkAdjustment*, gpointer pane) { static_cast<PreviewPane*>(pane)->OnAdjustmentChanged(0); }
void VerticalChanged(GtkAdjustment*, gpointer pane) { static_cast<PreviewPane*>(pane)->OnAdjustmentChanged(1); }

// Returning G_SOURCE_REMOVE destroys the source, so OnTimer must have cleared m_timer before it
// answers false.
gboolean TimerCallback(gpointer pane) { return static_cast<PreviewPane*>(pane)->OnTimer() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE; }

// Moves an image's pixels by (dx, dy); what moves out is lost.
void ShiftPixels(cairo_surface_t* surface, int32_t dx, int32_t dy) {
  // Cairo must finish its pending drawing before the bytes are touched directly, and must be told
  // afterwards that they changed.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  // A shift as large as the image leaves no pixel to keep; ScrollContents redraws everything in
  // that case instead of calling here.
  if (!data || std::abs(dx) >= width || std::abs(dy) >= height) return;
  // The row arithmetic takes four bytes a pixel, so the image must be in a 32-bit format.
  const int bytes = (width - std::abs(dx)) * 4;
  const int fromX = dx < 0 ? -dx : 0, toX = dx > 0 ? dx : 0;
  auto moveRow = [&](int to, int from) {
    // Source and target overlap within a row when dy is 0, which memcpy does not allow.
    std::memmove(data + static_cast<size_t>(to) * stride + toX * 4,
                 data + static_cast<size_t>(from) * stride + fromX * 4, static_cast<size_t>(bytes));
  };
  if (dy > 0) {
    // Rows are copied from the bottom up so that each is read before it is overwritten. With dy =
    // 2 and 10 rows, row 9 takes row 7 and finally row 2 takes row 0; rows 0 and 1 keep old pixels
    // until they are rendered.
    for (int y = height - 1; y >= dy; --y) moveRow(y, y - dy);
  } else if (dy < 0) {
    // Upward shifts run from the top down for the same reason: with dy = -2, row 0 takes row 2.
    for (int y = 0; y < height + dy; ++y) moveRow(y, y - dy);
  } else {
    for (int y = 0; y < height; ++y) moveRow(y, y);
  }
  cairo_surface_mark_dirty(surface);
}

}  // namespace

PreviewPane::PreviewPane(IPreviewDocument& document) : m_document(document) {
  // Without a display the widgets stay null. The other methods test m_grid or m_area for this and
  // then do nothing or answer zeros.
  if (!cf::ui::OpenDisplay()) return;
  m_grid = gtk_grid_new();
  // The pane holds its own reference, so Release can take the grid out of a container and AttachTo
  // can put it into another.
  g_object_ref_sink(m_grid);
  m_area = gtk_drawing_area_new();
  gtk_widget_set_hexpand(m_area, TRUE);
  gtk_widget_set_vexpand(m_area, TRUE);
  gtk_widget_add_events(m_area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK);
  // Index 0 is the horizontal bar and 1 the vertical one, here and in m_positions. Both stay
  // insensitive until SetScrollBar gives them a range worth scrolling.
  for (int bar = 0; bar < 2; ++bar) {
    m_adjustments[bar] = gtk_adjustment_new(0, 0, 0, 1, 1, 0);
    g_object_ref_sink(m_adjustments[bar]);
    m_bars[bar] = gtk_scrollbar_new(bar == 0 ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL,
                                    m_adjustments[bar]);
    gtk_widget_set_sensitive(m_bars[bar], FALSE);
  }
  gtk_grid_attach(GTK_GRID(m_grid), m_area, 0, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(m_grid), m_bars[1], 1, 0, 1, 1);
  gtk_grid_attach(GTK_GRID(m_grid), m_bars[0], 0, 1, 1, 1);
  g_signal_connect(m_area, "draw", G_CALLBACK(DrawCallback), this);
  g_signal_connect(m_area, "size-allocate", G_CALLBACK(SizeCallback), this);
  g_signal_connect(m_area, "button-press-event", G_CALLBACK(PressCallback), this);
  g_signal_connect(m_area, "button-release-event", G_CALLBACK(ReleaseCallback), this);
  g_signal_connect(m_area, "grab-broken-event", G_CALLBACK(GrabBrokenCallback), this);
  g_signal_connect(m_area, "scroll-event", G_CALLBACK(WheelCallback), this);
  g_signal_connect(m_adjustments[0], "value-changed", G_CALLBACK(HorizontalChanged), this);
  g_signal_connect(m_adjustments[1], "value-changed", G_CALLBACK(VerticalChanged), this);
  gtk_widget_show_all(m_grid);
}

// The timer and the signal handlers carry a raw pointer to this pane. They are stopped and
// disconnected before the widgets are destroyed, so that no callback reaches a pane that is going
// away.
PreviewPane::~PreviewPane() {
  if (!m_grid) return;
  Release();
  StopTimer();
  for (GtkAdjustment* adjustment : m_adjustments) {
    g_signal_handlers_disconnect_by_data(adjustment, this);
  }
  g_signal_handlers_disconnect_by_data(m_area, this);
  gtk_widget_destroy(m_grid);
  g_object_unref(m_grid);
  for (GtkAdjustment* adjustment : m_adjustments) g_object_unref(adjustment);
}

// Puts the grid into the host's own widget if this process has one, else into a popup window
// placed inside the foreign window. False leaves the pane attached nowhere, since the old host is
// given up first.
bool PreviewPane::AttachTo(cf::ui::WindowNumber host) {
  if (!m_grid) return false;
  // A widget can have one parent at a time, so the old one is left before the new one is tried.
  Release();
  if (GtkWidget* widget = cf::ui::WidgetOf(host)) {
    if (!GTK_IS_CONTAINER(widget)) return false;
    // A GtkBin holds a single child, so an occupied one is refused.
    if (GTK_IS_BIN(widget) && gtk_bin_get_child(GTK_BIN(widget))) return false;
    gtk_container_add(GTK_CONTAINER(widget), m_grid);
    gtk_widget_show_all(m_grid);
    return true;
  }
  GdkWindow* foreign = cf::ui::GdkWindowOf(host);
  if (!foreign) return false;
  // A window of another program: our own window goes inside it, as large as it.
  int x = 0, y = 0, width = 0, height = 0;
  gdk_window_get_geometry(foreign, &x, &y, &width, &height);
  m_hostWindow = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_container_add(GTK_CONTAINER(m_hostWindow), m_grid);
  gtk_window_set_default_size(GTK_WINDOW(m_hostWindow), std::max(width, 1), std::max(height, 1));
  // The popup has no GdkWindow until it is realized, and the reparenting needs one.
  gtk_widget_realize(m_hostWindow);
  gdk_window_reparent(gtk_widget_get_window(m_hostWindow), foreign, 0, 0);
  gtk_widget_show_all(m_hostWindow);
  return true;
}

void PreviewPane::Release() {
  if (!m_grid) return;
  StopTimer();
  m_dragging = false;
  // The grid leaves its parent before the host window is destroyed, because destroying a container
  // destroys its children as well.
  if (GtkWidget* parent = gtk_widget_get_parent(m_grid)) gtk_container_remove(GTK_CONTAINER(parent), m_grid);
  if (m_hostWindow) {
    gtk_widget_destroy(m_hostWindow);
    m_hostWindow = nullptr;
  }
}

cf::gdi::SIZE PreviewPane::ClientSize() const {
  if (!m_area) return cf::gdi::SIZE{0, 0};
  return cf::gdi::SIZE{gtk_widget_get_allocated_width(m_area), gtk_widget_get_allocated_height(m_area)};
}

// Sets range and position without moving the contents; the caller has to see to the repaint. A
// maximum of 999 with a page of 200 gives an upper end of 1000 and a highest value of 800.
void PreviewPane::SetScrollBar(int bar, int32_t maximum, int32_t page, int32_t position) {
  if (!m_grid || bar < 0 || bar > 1) return;
  maximum = std::max(maximum, 0);
  page = std::max(page, 0);
  // Configuring the adjustment emits value-changed. The flag makes OnAdjustmentChanged ignore it,
  // which would otherwise take it for a scroll by the user.
  m_settingBars = true;
  // The adjustment's upper end is one past the range: its highest value is
  // then maximum - page + 1, as the bar's position is limited.
  const double upper = static_cast<double>(maximum) + 1;
  const double shown = std::min<double>(std::max(page, 1), upper);
  const double value = std::clamp<double>(position, 0, std::max(0.0, upper - shown));
  gtk_adjustment_configure(m_adjustments[bar], value, 0, upper, std::max(page / 10, 1), std::max(page, 1), shown);
  // A page larger than the maximum shows the whole range and disables the bar: with a maximum of
  // 999, a page of 999 still leaves it enabled and 1000 does not.
  gtk_widget_set_sensitive(m_bars[bar], page <= maximum);
  m_positions[bar] = static_cast<int32_t>(value);
  m_settingBars = false;
}

ScrollBarState PreviewPane::GetScrollBar(int bar) const {
  ScrollBarState s;
  if (!m_grid || bar < 0 || bar > 1) return s;
  GtkAdjustment* a = m_adjustments[bar];
  s.minimum = 0;
  // Takes off the one that SetScrollBar added to the upper end.
  s.maximum = std::max(0, static_cast<int32_t>(gtk_adjustment_get_upper(a)) - 1);
  s.page = static_cast<int32_t>(gtk_adjustment_get_page_size(a));
  // The position comes from the pane's whole number, not from the adjustment, whose value is a
  // double and can hold a fraction.
  s.position = m_positions[bar];
  return s;
}

int32_t PreviewPane::GetScrollPosition(int bar) const {
  return bar >= 0 && bar <= 1 ? m_positions[bar] : 0;
}

// Marks the whole client area; the drawing itself waits for OnDraw or Update.
void PreviewPane::Invalidate(bool) {
  if (!m_area) return;
  const cf::gdi::SIZE size = ClientSize();
  m_dirty = RECT{0, 0, size.cx, size.cy};
  gtk_widget_queue_draw(m_area);
}

// Draws what is outstanding and has GDK show it now instead of at the next frame, so each drag
// step becomes visible. Before the first OnDraw there is no image, and OnDraw then does the
// drawing.
void PreviewPane::Update() {
  if (!m_area) return;
  if (m_image && !Empty(m_dirty)) Render(m_dirty);
  gtk_widget_queue_draw(m_area);
  if (GdkWindow* window = gtk_widget_get_window(m_area)) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(window, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
}

void PreviewPane::AddDirty(const RECT& rect) {
  if (Empty(rect)) return;
  if (Empty(m_dirty)) {
    m_dirty = rect;
    return;
  }
  m_dirty = RECT{std::min(m_dirty.left, rect.left), std::min(m_dirty.top, rect.top),
                 std::max(m_dirty.right, rect.right), std::max(m_dirty.bottom, rect.bottom)};
}

// Moves the existing pixels by (dx, dy), positive to the right and down, and draws just the
// uncovered strips. Callers must store the new position in m_positions first, because Render
// places the page by it.
void PreviewPane::ScrollContents(int32_t dx, int32_t dy) {
  if (!m_area || (dx == 0 && dy == 0)) return;
  const cf::gdi::SIZE size = ClientSize();
  // Nothing on screen survives a move this large, so all of it is drawn again.
  if (!m_image || std::abs(dx) >= size.cx || std::abs(dy) >= size.cy) {
    Invalidate(false);
    return;
  }
  ShiftPixels(m_image->Surface(), dx, dy);
  // What was still to be drawn moved with the pixels.
  if (!Empty(m_dirty)) m_dirty = RECT{m_dirty.left + dx, m_dirty.top + dy, m_dirty.right + dx, m_dirty.bottom + dy};
  const RECT whole{0, 0, size.cx, size.cy};
  // Outstanding parts that moved out of view are dropped.
  m_dirty = Intersect(m_dirty, whole);
  // Only the strips that came into view are drawn again. Both at once
  // (a drag step) are drawn as their two rectangles.
  RECT strips[2] = {};
  // With dx = -30 in a client 400 wide the contents moved left, and columns 370 to 400 are drawn.
  // A diagonal move draws the shared corner twice.
  if (dx > 0) strips[0] = RECT{0, 0, dx, size.cy};
  if (dx < 0) strips[0] = RECT{size.cx + dx, 0, size.cx, size.cy};
  if (dy > 0) strips[1] = RECT{0, 0, size.cx, dy};
  if (dy < 0) strips[1] = RECT{0, size.cy + dy, size.cx, size.cy};
  for (const RECT& strip : strips)
    if (!Empty(strip)) Render(strip);
  gtk_widget_queue_draw(m_area);
}

void PreviewPane::Render(const RECT& requested) {
  if (!m_image) return;
  // Sheets are loading: the area stays to be drawn once loading has ended.
  if (m_document.IsLoading()) return;
  const cf::gdi::SIZE size = ClientSize();
  // An outstanding area that is just partly covered stays whole in m_dirty, so some pixels may be
  // drawn twice but none is missed.
  const RECT area = Intersect(requested, RECT{0, 0, size.cx, size.cy});
  // What is drawn now is no longer to be drawn, where it covers it.
  if (!Empty(m_dirty) && area.left <= m_dirty.left && area.top <= m_dirty.top && area.right >= m_dirty.right &&
      area.bottom >= m_dirty.bottom)
    m_dirty = RECT{0, 0, 0, 0};
  if (Empty(area)) return;
  m_lastPainted = area;
  m_paintedPixels += static_cast<int64_t>(area.right - area.left) * (area.bottom - area.top);

  DeviceContext& dc = *m_image;
  // Paired with RestoreDC at the end, so the clip and the origins set here do not carry over to
  // the next paint. A return added in between would have to restore them and also call
  // EndScreenPaint.
  const int saved = dc.SaveDC();
  // With both origins at zero, logical units equal client pixels, which the plain white fill
  // without a page relies on.
  dc.SetWindowOrgEx(0, 0);
  dc.SetViewportOrgEx(0, 0);
  const cf::gdi::HRGN paintRegion = cf::gdi::CreateRectRgn(area.left, area.top, area.right, area.bottom);
  dc.SelectClipRgn(paintRegion);
  m_document.BeginScreenPaint();
  if (!m_document.HasPage()) {
    dc.FillRect(area, cf::gdi::CreateSolidBrush(0xFFFFFF));
  } else {
    const PageGeometry g = m_document.Geometry();
    const int32_t sx = m_positions[0], sy = m_positions[1];
    const PaintPlan plan = PlanPaint(g, sx, sy);
    // From here logical (0, 0) is the page's corner. An offset of 20 and a scroll position of 50
    // put it at client pixel -30.
    dc.SetViewportOrgEx(g.offsetX, g.offsetY);
    dc.SetWindowOrgEx(sx, sy);
    const cf::gdi::HBRUSH desk = cf::gdi::CreateSolidBrush(kDeskColour);
    for (const RECT& r : plan.desk) dc.FillRect(r, desk);
    dc.FillRect(plan.page, cf::gdi::CreateSolidBrush(0xFFFFFF));

    RECT clipBox{};
    // The box is taken while the clip is still the whole paint region. Header and footer are drawn
    // before the clip narrows too, so they may reach outside the contents' clip.
    dc.GetClipBox(&clipBox);
    m_document.DrawHeaderFooter(dc);
    // The contents only inside the printable area (grown a little): a
    // paint outside it draws none of them.
    dc.ExtSelectClipRgn(cf::gdi::CreateRectRgn(plan.contentClip.left, plan.contentClip.top, plan.contentClip.right,
                                               plan.contentClip.bottom),
                        cf::gdi::RGN_AND);
    // Both rectangles are in client pixels and can be compared directly, unlike the plan's other
    // rectangles, which are in page units.
    if (!Empty(Intersect(plan.contentClip, area))) m_document.DrawPage(dc, clipBox);
    // Back to the full paint region, or the hatched strips and the margin lines would be cut at
    // the contents' clip.
    dc.SelectClipRgn(paintRegion);

    if (m_document.ShowInvalidArea()) {
      const cf::gdi::HBRUSH hatch = cf::gdi::CreateHatchBrush(cf::gdi::HS_DIAGCROSS, kHatchColour);
      const cf::gdi::HBRUSH old = dc.SelectObject(hatch);
      // The origin changes with the scroll position, so strips drawn now join the hatch that
      // ShiftPixels moved.
      dc.SetBrushOrgEx(plan.hatchOrigin.x, plan.hatchOrigin.y);
      const int mode = dc.SetBkMode(cf::gdi::TRANSPARENT);
      for (const RECT& r : plan.strips) dc.FillRect(r, hatch);
      dc.SetBkMode(mode);
      dc.SelectObject(old);
    }
    if (m_document.ShowMarginArea()) {
      const cf::gdi::HPEN pen = cf::gdi::CreatePen(cf::gdi::PS_DOT, 1, kMarginColour);
      const cf::gdi::HPEN old = dc.SelectObject(pen);
      dc.Polyline(plan.margin, 5);
      dc.SelectObject(old);
    }
  }
  m_document.EndScreenPaint();
  dc.RestoreDC(saved);
}

// Copies the image to the screen after drawing its outstanding part. An expose with nothing
// outstanding costs the copy alone, without asking the document for anything.
void PreviewPane::OnDraw(void* cairo) {
  auto* cr = static_cast<cairo_t*>(cairo);
  const cf::gdi::SIZE size = ClientSize();
  if (size.cx <= 0 || size.cy <= 0) return;
  // The image must match the client size exactly; a new one has no contents, so all of it becomes
  // outstanding.
  if (!m_image || m_image->GetDeviceCaps(cf::gdi::HORZRES) != size.cx ||
      m_image->GetDeviceCaps(cf::gdi::VERTRES) != size.cy) {
    m_image = DeviceContext::CreateImage(size.cx, size.cy);
    m_dirty = RECT{0, 0, size.cx, size.cy};
  }
  if (!m_image) return;
  if (!Empty(m_dirty)) Render(m_dirty);
  cairo_surface_t* surface = m_image->Surface();
  cairo_surface_flush(surface);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
}

void PreviewPane::OnSizeChanged(int32_t, int32_t) {
  // During a drag the timer sets the direction cursor, which a resize must not replace.
  if (!m_dragging) SetCursor(kMoveCursor);
  Invalidate(true);
  m_document.Resized();
}

// Runs when a bar itself changes its value, as when the user drags its slider. Changes the pane
// makes are skipped through m_settingBars, because their callers move the contents themselves.
void PreviewPane::OnAdjustmentChanged(int bar) {
  if (m_settingBars) return;
  const int32_t now = static_cast<int32_t>(gtk_adjustment_get_value(m_adjustments[bar]));
  // Old minus new, the same sign as DoScroll's answer: from 100 to 130 the contents move by -30.
  const int32_t amount = m_positions[bar] - now;
  m_positions[bar] = now;
  ScrollContents(bar == 0 ? amount : 0, bar == 1 ? amount : 0);
}

// Applies the request to a copy of the bar's state, then writes the result to the adjustment and
// to m_positions before the contents move. The thumb value matters for kThumbTrack alone.
void PreviewPane::Scroll(int bar, int32_t request, int32_t thumb) {
  if (!m_grid || bar < 0 || bar > 1) return;
  ScrollBarState state = GetScrollBar(bar);
  const int32_t amount = DoScroll(state, request, thumb);
  // Without the flag, value-changed would move the contents a first time and the call below a
  // second time.
  m_settingBars = true;
  gtk_adjustment_set_value(m_adjustments[bar], state.position);
  m_settingBars = false;
  m_positions[bar] = state.position;
  ScrollContents(bar == 0 ? amount : 0, bar == 1 ? amount : 0);
}

// Starts a drag that the timer drives rather than pointer motion, so the page keeps scrolling
// while the pointer is held still away from the centre.
void PreviewPane::ButtonDown() {
  if (!m_area) return;
  m_dragging = true;
  if (GdkWindow* window = gtk_widget_get_window(m_area)) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    // The grab brings the release to this window even when the pointer has left it.
    gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_POINTER, FALSE, nullptr, nullptr, nullptr, nullptr);
  }
  // A second press without a release would otherwise overwrite the id of a running timer, which
  // could then no longer be stopped.
  StopTimer();
  // One step every 10 ms at most: 5 units a step make up to 500 a second.
  m_timer = g_timeout_add(10, TimerCallback, this);
}

void PreviewPane::ButtonUp() {
  // A release that ends no drag must not ungrab the pointer.
  if (!m_dragging) return;
  StopTimer();
  m_dragging = false;
  if (GdkWindow* window = gtk_widget_get_window(m_area))
    gdk_seat_ungrab(gdk_display_get_default_seat(gdk_window_get_display(window)));
  SetCursor(kMoveCursor);
}

void PreviewPane::CaptureLost() {
  // Without a release the timer would scroll on for ever.
  StopTimer();
  m_dragging = false;
  SetCursor(kMoveCursor);
}

// Zero means that no timer runs, so repeated calls do nothing.
void PreviewPane::StopTimer() {
  if (m_timer) g_source_remove(m_timer);
  m_timer = 0;
}

bool PreviewPane::OnTimer() {
  if (!m_dragging || !m_area) {
    // GLib removes the source on a false answer. The id is cleared first, or StopTimer would later
    // try to remove a source that no longer exists.
    m_timer = 0;
    return false;
  }
  GdkWindow* window = gtk_widget_get_window(m_area);
  if (!window) return true;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  int x = 0, y = 0;
  // The position is relative to the drawing area and may be negative or beyond its size;
  // DragScrollStep takes that as the faster speed.
  gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
  DragTimerStep(x, y);
  return true;
}

// Both bars are moved before the contents, so a diagonal step shifts the pixels once, not once for
// each direction.
void PreviewPane::DragTimerStep(int32_t x, int32_t y) {
  const cf::gdi::SIZE size = ClientSize();
  const DragStep step = DragScrollStep(x, y, size.cx, size.cy, m_positions[0], m_positions[1]);
  SetCursor(step.cursor);
  int32_t amounts[2] = {0, 0};
  const int32_t targets[2] = {step.horizontal, step.vertical};
  m_settingBars = true;
  for (int bar = 0; bar < 2; ++bar) {
    ScrollBarState state = GetScrollBar(bar);
    // DoScroll cuts the target to the bar's range and answers the real movement. At the end of the
    // range that is 0; with both amounts 0 nothing is shifted.
    amounts[bar] = DoScroll(state, kThumbTrack, targets[bar]);
    gtk_adjustment_set_value(m_adjustments[bar], state.position);
    m_positions[bar] = state.position;
  }
  m_settingBars = false;
  ScrollContents(amounts[0], amounts[1]);
  Update();
}

void PreviewPane::SetCursor(int32_t index) {
  // The index must be 0 to 8: the eight directions, then kMoveCursor for the four-headed arrow. It
  // is remembered even when there is no window to show it.
  m_cursor = index;
  if (!m_area) return;
  GdkWindow* window = gtk_widget_get_window(m_area);
  if (!window) return;
  GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(window), kCursorNames[index]);
  // A cursor the theme lacks shows the arrow.
  gdk_window_set_cursor(window, cursor);
  // The window keeps its own reference to the cursor, so this one is given back.
  if (cursor) g_object_unref(cursor);
}

}  // namespace cf::render::ui
