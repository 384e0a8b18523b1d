// The thread message queue: one queue per thread, and the quit request kept
// apart from the posted messages, as the platform keeps it.
#include "platform/win/messages.h"

#include <deque>

namespace {

struct ThreadQueue {
  std::deque<MSG> posted;
  bool quit = false;
  int exitCode = 0;
};

ThreadQueue& Queue() {
  thread_local ThreadQueue queue;
  return queue;
}

bool InFilter(UINT message, UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

}  // namespace

BOOL PostMessageA(void* hwnd, UINT message, uintptr_t wParam, intptr_t lParam) {
  if (hwnd) return 0;  // no window exists to receive it
  Queue().posted.push_back(MSG{nullptr, message, wParam, lParam});
  return 1;
}

void PostQuitMessage(int exitCode) {
  Queue().quit = true;
  Queue().exitCode = exitCode;
}

BOOL PeekMessageA(MSG* msg, void* hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg || hwnd) return 0;
  ThreadQueue& q = Queue();
  for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
    if (!InFilter(it->message, filterMin, filterMax)) continue;
    *msg = *it;
    if (remove & PM_REMOVE) q.posted.erase(it);
    return 1;
  }
  if (q.quit && InFilter(WM_QUIT, filterMin, filterMax)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<uintptr_t>(static_cast<intptr_t>(q.exitCode)), 0};
    if (remove & PM_REMOVE) q.quit = false;
    return 1;
  }
  return 0;
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(static_cast<intptr_t>(msg.wParam)));
      return;
    }
    // A thread message has no window procedure to go to: dispatching it ends here.
  }
}

