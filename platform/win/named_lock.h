// The named lock shared by every process of this user that runs the
// component (a named mutex's stand-in): an flock on a lock file in the
// private base folder, waited for by polling up to a timeout. The kernel
// drops the flock of a process that dies, so a lock is never abandoned.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace cf {

// Time as a polling wait sees it; tests give one that only pretends to sleep.
class WaitClock {
 public:
  virtual ~WaitClock() = default;
  virtual uint64_t NowMs() = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};
// The steady clock and a real sleep.
WaitClock& SystemWaitClock();

class NamedLock {
 public:
  // The lock file "<name>.lock" in the private base folder.
  explicit NamedLock(const std::string& name);
  // A lock file at a path the caller chose (made 0600 when missing).
  static NamedLock AtPath(const std::string& path);
  NamedLock(NamedLock&& other) noexcept;
  NamedLock& operator=(NamedLock&&) = delete;
  NamedLock(const NamedLock&) = delete;
  ~NamedLock();

  // The lock file could be opened: it is a regular file of this user, not a link.
  bool IsOpen() const { return m_fd >= 0; }
  // Waits up to `timeoutMs` for the lock, trying at once and then every few
  // milliseconds of `clock`; true once it is held. The thread that holds it
  // may take it again (each Lock needs its Unlock). Threads of this process
  // exclude each other as other processes do. False on time-out and when
  // the file is not open.
  bool Lock(uint32_t timeoutMs, WaitClock& clock = SystemWaitClock());
  // Gives back one Lock of this thread; false when this thread holds none.
  bool Unlock();

 private:
  NamedLock() = default;
  void Open(const std::string& path);
  // After a fork the child opens the file again: the descriptor it
  // inherited shares its parent's lock. Called with m_state held.
  void ReopenAfterFork();

  std::string m_path;
  int m_fd = -1;
  int m_pid = 0;  // the process that opened m_fd
  std::mutex m_state;  // guards the owner and the depth
  std::thread::id m_owner;
  unsigned m_depth = 0;
};

}  // namespace cf
