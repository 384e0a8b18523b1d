// GTK opened once, lazily, by the first thread that asks.
#include "platform/ui/ui_display.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <mutex>
#include <thread>

namespace cf::ui {
namespace {

struct DisplayState {
  std::mutex lock;
  bool open = false;
  std::thread::id owner;
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

}  // namespace

bool OpenDisplay() {
  DisplayState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  // Until a display opens each call looks again: a display may be given
  // to the process later (a test starts its own).
  if (!s.open) {
    // GTK would print a warning and fail without a display; ask first, so
    // that a process without one stays quiet.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display && *display) || (wayland && *wayland)) {
      int argc = 0;
      char** argv = nullptr;
      s.open = gtk_init_check(&argc, &argv) != 0;
      if (s.open) s.owner = std::this_thread::get_id();
    }
  }
  return s.open && s.owner == std::this_thread::get_id();
}

bool DisplayOpen() {
  DisplayState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.open && s.owner == std::this_thread::get_id();
}

void PumpUiMessages() {
  if (!DisplayOpen()) return;
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

void RunUntil(const std::function<bool()>& done) {
  if (!DisplayOpen()) return;
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace cf::ui
