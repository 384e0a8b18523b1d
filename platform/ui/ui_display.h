// The window system as this component sees it: GTK on the display the
// process was given. Nothing is opened when the library loads; the first
// window call opens the display on its thread, and from then on that
// thread owns every window (GTK serves one thread). Without a display, or
// from any other thread, the window calls fail and everything else works.
#pragma once

#include <cstdint>
#include <functional>

namespace cf::ui {

// Opens the display on the first call (from this thread); true when
// windows can be made on the calling thread.
bool OpenDisplay();
// True when the display was opened and the calling thread owns it.
bool DisplayOpen();
// Dispatches every event waiting for the windows (the thread's message
// pump); nothing without a display.
void PumpUiMessages();
// Runs the window system's loop until `done` answers true: the modal loop of
// a dialog. Returns at once without a display.
void RunUntil(const std::function<bool()>& done);

}  // namespace cf::ui
