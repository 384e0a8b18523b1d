// The calling thread's message queue: posting, peeking and the pump. There
// are no windows yet: messages are posted to the thread, and the quit request
// stays until it is taken.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

constexpr UINT WM_QUIT = 0x0012;
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

struct MSG {
  void* hwnd;
  UINT message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Posts a message to the calling thread (a window handle is refused: FALSE).
BOOL PostMessageA(void* hwnd, UINT message, uintptr_t wParam, intptr_t lParam);
// Asks the thread's message loop to end: WM_QUIT comes after the other messages.
void PostQuitMessage(int exitCode);
// The next message within [filterMin, filterMax] (0, 0: any); removed with PM_REMOVE.
BOOL PeekMessageA(MSG* msg, void* hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Takes and dispatches every waiting message. A quit request is posted again
// and the pump returns, so that the loop it was meant for still sees it.
void PumpMessages();
