// Helpers of the window tests: a virtual display of the test's own, the
// window system's loop turned until the windows have settled, synthesized
// pointer events, screenshots of windows, and a page document to paint.
#pragma once

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/device_context.h"
#include "platform/ui/ui_display.h"
#include "render/ui/preview_pane.h"
#include "tests/support/xvfb.h"

namespace cf::test {

// A test on the virtual display: it fails with the reason when none runs.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(VirtualDisplay::Start(&why)) << why;
    ASSERT_TRUE(ui::OpenDisplay()) << "GTK cannot open the virtual display";
  }
};

// Turns the loop for `ms` milliseconds (the events of the windows arrive
// and are handled), or until `done` answers true.
inline void Settle(int ms = 60, const std::function<bool()>& done = {}) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done && done()) return;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(2000);
  }
}

// A button or motion event on the widget's window at (x, y).
inline void SendPointer(GtkWidget* widget, GdkEventType type, double x, double y) {
  GdkWindow* window = gtk_widget_get_window(widget);
  ASSERT_NE(window, nullptr);
  GdkEvent* event = gdk_event_new(type);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  if (type == GDK_MOTION_NOTIFY) {
    event->motion.window = GDK_WINDOW(g_object_ref(window));
    event->motion.x = x;
    event->motion.y = y;
    event->motion.time = GDK_CURRENT_TIME;
  } else if (type == GDK_ENTER_NOTIFY || type == GDK_LEAVE_NOTIFY) {
    event->crossing.window = GDK_WINDOW(g_object_ref(window));
    event->crossing.x = x;
    event->crossing.y = y;
    event->crossing.mode = GDK_CROSSING_NORMAL;
    event->crossing.time = GDK_CURRENT_TIME;
  } else {
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.x = x;
    event->button.y = y;
    event->button.button = 1;
    event->button.time = GDK_CURRENT_TIME;
  }
  gdk_event_set_device(event, pointer);
  gtk_widget_event(widget, event);
  gdk_event_free(event);
}

// Puts the pointer at (x, y) of the widget's window.
inline void MovePointer(GtkWidget* widget, int x, int y) {
  GdkWindow* window = gtk_widget_get_window(widget);
  int ox = 0, oy = 0;
  gdk_window_get_origin(window, &ox, &oy);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  gdk_device_warp(pointer, gdk_window_get_screen(window), ox + x, oy + y);
  gdk_display_sync(gdk_display_get_default());
}

// What the X server shows of the widget's window, as an image context.
inline std::unique_ptr<gdi::DeviceContext> Screenshot(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window) return nullptr;
  const int w = gtk_widget_get_allocated_width(widget), h = gtk_widget_get_allocated_height(widget);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, w, h);
  if (!pixbuf) return nullptr;
  std::unique_ptr<gdi::DeviceContext> image = gdi::DeviceContext::CreateImage(w, h);
  cairo_t* cr = cairo_create(image->Surface());
  gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(image->Surface());
  g_object_unref(pixbuf);
  return image;
}

// A top-level window holding a box the pane can go into.
struct HostWindow {
  explicit HostWindow(int width = 420, int height = 300) {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
  }
  ~HostWindow() { gtk_widget_destroy(window); }
  GtkWidget* window;
  GtkWidget* box;
};

// A page of 800 x 1000 units at 100 % with margins of 100 and strips of 20,
// painting its contents as a solid blue block over the printable area.
class BlockDocument : public render::ui::IPreviewDocument {
 public:
  bool IsLoading() override { return loading; }
  bool HasPage() override { return hasPage; }
  render::ui::PageGeometry Geometry() override { return geometry; }
  bool ShowInvalidArea() override { return hatch; }
  bool ShowMarginArea() override { return margins; }
  void DrawHeaderFooter(gdi::DeviceContext&) override { ++headerFooters; }
  void DrawPage(gdi::DeviceContext& dc, const RECT&) override {
    ++pages;
    const render::ui::PaintPlan plan = render::ui::PlanPaint(geometry, 0, 0);
    dc.FillRect(RECT{plan.margin[0].x, plan.margin[0].y, plan.margin[2].x, plan.margin[2].y},
                gdi::CreateSolidBrush(0xFF0000));
  }
  void Resized() override { ++resized; }

  render::ui::PageGeometry geometry = [] {
    render::ui::PageGeometry g;
    g.width = 800;
    g.height = 1000;
    g.marginLeft = g.marginTop = g.marginRight = g.marginBottom = 100;
    for (int32_t& s : g.strips) s = 20;
    return g;
  }();
  bool loading = false, hasPage = true, hatch = true, margins = true;
  int headerFooters = 0, pages = 0, resized = 0;
};

}  // namespace cf::test
