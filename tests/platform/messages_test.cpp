// The thread message queue: filters, the pump and the quit request, one
// queue per thread.
#include "platform/win/messages.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(MessagePump, KeepsTheQuitRequest) {
  MSG msg;
  ASSERT_TRUE(PostMessageA(nullptr, 0x400, 1, 2));
  ASSERT_TRUE(PostMessageA(nullptr, 0x401, 3, 4));
  PostQuitMessage(3);
  ASSERT_TRUE(PostMessageA(nullptr, 0x402, 5, 6));
  EXPECT_FALSE(PostMessageA(reinterpret_cast<void*>(0x1234), 0x400, 0, 0));  // no such window
  // Filters: only the asked range, the queue untouched.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0x401, 0x401, PM_NOREMOVE));
  EXPECT_EQ(msg.message, 0x401u);
  EXPECT_EQ(msg.wParam, 3u);

  PumpMessages();
  // Every message went; the quit request is still there for the real loop.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

  // A quit posted as a message stops the pump and becomes the quit request.
  PostMessageA(nullptr, WM_QUIT, 9, 0);
  PostMessageA(nullptr, 0x403, 0, 0);
  PumpMessages();
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, 0x403u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 9u);
  PumpMessages();  // an empty queue
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));

  // Each thread has its own queue.
  PostMessageA(nullptr, 0x404, 0, 0);
  bool seenThere = true;
  std::thread([&] {
    MSG m;
    seenThere = PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  }).join();
  EXPECT_FALSE(seenThere);
  PumpMessages();
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

}  // namespace
