// The window table: the windows a host hands to the component (a GTK widget
// of its own, or an X11 window id of any program) and the component's own
// windows, each as a number of this table. A number is checked on every
// use: a window that was destroyed, or a number the table never gave,
// resolves to nothing.
#pragma once

#include <cstdint>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GdkWindow GdkWindow;

namespace cf::ui {

// The numbers the table gives (0: no window).
using WindowNumber = intptr_t;

// A host's GTK widget: its number, the same for the same widget; the entry
// goes when the widget is destroyed. 0 without a display or for null.
WindowNumber RegisterWidget(GtkWidget* widget);
// A window of any program on the display by its X11 id; whether it exists
// is asked at each use. 0 for id 0.
WindowNumber RegisterX11Window(unsigned long xid);
// What a host hands in as its window: a number of this table as it is,
// anything else as an X11 window id (registered once; whether that window
// exists is asked at each use, so a wrong value finds nothing). A widget's
// address is never taken from a host: widgets come through RegisterWidget.
WindowNumber AcceptHostWindow(intptr_t value);
// Forgets the number (the widget itself is left alone).
void UnregisterWindow(WindowNumber number);

// The widget behind a number, or null (an X11 window, a stale number, or
// another thread than the display's).
GtkWidget* WidgetOf(WindowNumber number);
// The drawable window behind a number: the widget's realized window or
// the X11 window, or null when it does not exist (any more).
GdkWindow* GdkWindowOf(WindowNumber number);
// The top-level GTK window of a widget number, for dialogs kept above it;
// null for an X11 window.
GtkWindow* ToplevelOf(WindowNumber number);
// The X11 id of an entry made from one (0 otherwise).
unsigned long X11IdOf(WindowNumber number);

}  // namespace cf::ui
