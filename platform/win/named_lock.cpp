// The named lock: an flock on a lock file, polled to a timeout.
#include "platform/win/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/win/files.h"

namespace cf {

namespace {

// How often a wait tries again.
constexpr uint32_t kPollMs = 5;

class SteadyClock final : public WaitClock {
 public:
  // The steady clock never runs backwards, so Lock can subtract its start time without wrapping
  // below zero.
  uint64_t NowMs() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  }
  void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

WaitClock& SystemWaitClock() {
  static SteadyClock clock;
  return clock;
}

void NamedLock::Open(const std::string& path) {
  m_path = path;
  // Path and process id are stored before anything can fail, so a failed open leaves m_fd at -1
  // and ReopenAfterFork does not retry within the same process.
  m_pid = getpid();
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat st;
  // The checks use the open descriptor, not the path, so they describe the very file that will be
  // locked.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    return;
  }
  m_fd = fd;
}

void NamedLock::ReopenAfterFork() {
  if (m_pid == getpid() || m_path.empty()) return;
  if (m_fd >= 0) close(m_fd);  // closing our copy leaves the parent's lock alone
  m_fd = -1;
  // The inherited depth and owner describe the parent's hold; the child starts with none.
  m_depth = 0;
  m_owner = std::thread::id();
  Open(m_path);
}

NamedLock::NamedLock(const std::string& name) {
  const std::string base = PrivateTempFolder();
  // A name with a slash could lead out of the base folder, so it leaves the lock unopened, as an
  // empty name does.
  if (!base.empty() && !name.empty() && name.find('/') == std::string::npos) Open(base + "/" + name + ".lock");
}

NamedLock NamedLock::AtPath(const std::string& path) {
  NamedLock lock;
  lock.Open(path);
  return lock;
}

// Depth and owner are not carried over and the mutex cannot be, so move a lock only while it is
// not held.
NamedLock::NamedLock(NamedLock&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(other.m_fd), m_pid(other.m_pid) {
  other.m_fd = -1;
}

NamedLock::~NamedLock() {
  if (m_fd >= 0) close(m_fd);  // a lock still held goes with the descriptor
}

bool NamedLock::Lock(uint32_t timeoutMs, WaitClock& clock) {
  {
    std::lock_guard<std::mutex> state(m_state);
    ReopenAfterFork();
    if (m_fd < 0) return false;
  }
  const std::thread::id me = std::this_thread::get_id();
  const uint64_t start = clock.NowMs();
  for (;;) {
    {
      std::lock_guard<std::mutex> state(m_state);
      if (m_depth > 0 && m_owner == me) {
        ++m_depth;
        return true;
      }
      // An flock belongs to the open file, so a second thread using m_fd would succeed at once;
      // the depth is what keeps threads of this process apart.
      if (m_depth == 0) {
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
          m_owner = me;
          m_depth = 1;
          return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
      }
    }
    const uint64_t elapsed = clock.NowMs() - start;
    if (elapsed >= timeoutMs) return false;
    // The last sleep is cut to the time left: 12 ms gives sleeps of 5, 5 and 2 with a try after
    // each, and a timeout of 0 tries just once.
    clock.SleepMs(static_cast<uint32_t>(std::min<uint64_t>(kPollMs, timeoutMs - elapsed)));
  }
}

bool NamedLock::Unlock() {
  std::lock_guard<std::mutex> state(m_state);
  ReopenAfterFork();
  if (m_fd < 0 || m_depth == 0 || m_owner != std::this_thread::get_id()) return false;
  // Only the outermost Unlock releases the file.
  if (--m_depth == 0) {
    flock(m_fd, LOCK_UN);
    m_owner = std::thread::id();
  }
  return true;
}

}  // namespace cf
