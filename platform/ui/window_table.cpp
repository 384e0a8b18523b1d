// Window numbers over GTK widgets and X11 ids.
#include "platform/ui/window_table.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <mutex>
#include <unordered_map>

#include "platform/ui/ui_display.h"

namespace cf::ui {
namespace {

// Keeps one process-wide map from numbers to windows, guarded by a mutex. An entry holds either a
// widget or an X11 id. Numbers count up from 0x10000, so an erased one is not handed out again. A
// widget's entry goes with its destroy signal, an X11 entry only through UnregisterWindow. The
// lookups lock the mutex themselves and it is not recursive, so they must not be called with it
// held.
struct Entry {
  GtkWidget* widget = nullptr;  // weakly held: the destroy signal removes the entry
  unsigned long xid = 0;
  GdkWindow* foreign = nullptr;  // made on first use, owned
};

struct Table {
  std::mutex lock;
  std::unordered_map<WindowNumber, Entry> entries;
  WindowNumber next = 0x10000;
};

Table& TheTable() {
  static Table table;
  return table;
}

// The number arrives as the signal's user data. The entry is erased only if it still holds this
// widget; no drawable needs releasing, as `foreign` is made for X11 entries only.
void OnWidgetDestroyed(GtkWidget* widget, gpointer data) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.entries.find(reinterpret_cast<WindowNumber>(data));
  if (it != t.entries.end() && it->second.widget == widget) t.entries.erase(it);
}

// Searches for the widget first, so that it keeps one number. X11 ids are not searched for here:
// AcceptHostWindow does that before it registers one.
WindowNumber Add(Entry entry) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  if (entry.widget) {
    for (const auto& [number, e] : t.entries)
      if (e.widget == entry.widget) return number;
  }
  const WindowNumber number = t.next++;
  t.entries.emplace(number, entry);
  return number;
}

}  // namespace

WindowNumber RegisterWidget(GtkWidget* widget) {
  if (!widget || !DisplayOpen() || !GTK_IS_WIDGET(widget)) return 0;
  const WindowNumber number = Add(Entry{widget, 0, nullptr});
  // Connected once per registration; a second registration of the same
  // widget gives the same number and the handler only matches that one.
  if (!g_object_get_data(G_OBJECT(widget), "cf-window-number")) {
    g_object_set_data(G_OBJECT(widget), "cf-window-number", reinterpret_cast<gpointer>(number));
    g_signal_connect(widget, "destroy", G_CALLBACK(OnWidgetDestroyed), reinterpret_cast<gpointer>(number));
  }
  return number;
}

WindowNumber RegisterX11Window(unsigned long xid) {
  if (xid == 0) return 0;
  return Add(Entry{nullptr, xid, nullptr});
}

WindowNumber AcceptHostWindow(intptr_t value) {
  if (value <= 0) return 0;
  Table& t = TheTable();
  {
    // The block ends the lock before RegisterX11Window, whose Add takes it again. A table number
    // wins over an equal X11 id.
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.entries.count(value)) return value;
    for (const auto& [number, e] : t.entries)
      if (e.xid == static_cast<unsigned long>(value)) return number;
  }
  return RegisterX11Window(static_cast<unsigned long>(value));
}

// Copies the pointers and erases the entry under the lock, then calls GTK without it, since
// OnWidgetDestroyed takes the same lock.
void UnregisterWindow(WindowNumber number) {
  GdkWindow* foreign = nullptr;
  GtkWidget* widget = nullptr;
  {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.entries.find(number);
    if (it == t.entries.end()) return;
    foreign = it->second.foreign;
    widget = it->second.widget;
    t.entries.erase(it);
  }
  if (widget && DisplayOpen()) {
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnWidgetDestroyed),
                                         reinterpret_cast<gpointer>(number));
    // Without the mark, a later RegisterWidget connects the handler again, with the new number.
    g_object_set_data(G_OBJECT(widget), "cf-window-number", nullptr);
  }
  if (foreign && DisplayOpen()) g_object_unref(foreign);
}

GtkWidget* WidgetOf(WindowNumber number) {
  if (!DisplayOpen()) return nullptr;
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.entries.find(number);
  return it == t.entries.end() ? nullptr : it->second.widget;
}

unsigned long X11IdOf(WindowNumber number) {
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.entries.find(number);
  return it == t.entries.end() ? 0 : it->second.xid;
}

GdkWindow* GdkWindowOf(WindowNumber number) {
  if (!DisplayOpen()) return nullptr;
  if (GtkWidget* widget = WidgetOf(number)) {
    // An unrealized widget has no GDK window yet.
    gtk_widget_realize(widget);
    return gtk_widget_get_window(widget);
  }
  const unsigned long xid = X11IdOf(number);
  if (!xid) return nullptr;
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return nullptr;
  // Whether the window still exists is asked of the server each time: the
  // other program may have closed it since.
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes;
  // For a window that is gone the server reports an error, which would end the process by GDK's
  // default handling; the trap turns it into a result.
  const Status alive = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), xid, &attributes);
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
  Table& t = TheTable();
  std::lock_guard<std::mutex> guard(t.lock);
  // Looked up again because the lock was not held during the server's answer, and the number may
  // have been unregistered meanwhile.
  auto it = t.entries.find(number);
  if (it == t.entries.end()) return nullptr;
  if (!alive || failed) return nullptr;
  // The entry keeps this reference for later calls; the caller only borrows the pointer and must
  // not release it.
  if (!it->second.foreign) it->second.foreign = gdk_x11_window_foreign_new_for_display(display, xid);
  return it->second.foreign;
}

GtkWindow* ToplevelOf(WindowNumber number) {
  GtkWidget* widget = WidgetOf(number);
  if (!widget) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  // For a widget not placed in a window, GTK returns its topmost ancestor, which need not be a
  // window.
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace cf::ui
