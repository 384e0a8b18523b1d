// A forked child process for tests of what other processes see: it runs a
// step, reports whether it worked (with a line of text), then waits until
// the test kills it, so that whatever it holds (a lock, a run folder) is
// held by a live process until then.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace cf::test {

class HoldingChild {
 public:
  // `step` runs in the child; what it returns is reported back.
  explicit HoldingChild(const std::function<bool(std::string& report)>& step) {
    int ready[2], hold[2];
    if (pipe(ready) != 0) return;
    if (pipe(hold) != 0) {
      close(ready[0]);
      close(ready[1]);
      return;
    }
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      close(hold[1]);
      std::string report;
      const bool ok = step(report);
      const std::string message = std::string(ok ? "1" : "0") + report + "\n";
      if (write(ready[1], message.data(), message.size()) < 0) _exit(2);
      char c;
      while (read(hold[0], &c, 1) > 0) {
      }
      _exit(0);  // no destructors, no exit handlers: what it holds is simply dropped
    }
    close(ready[1]);
    close(hold[0]);
    m_hold = hold[1];
    if (m_pid < 0) {
      close(ready[0]);
      return;
    }
    std::string line;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n') line += c;
    close(ready[0]);
    m_ok = !line.empty() && line[0] == '1';
    if (!line.empty()) m_report = line.substr(1);
  }
  ~HoldingChild() { Kill(); }
  HoldingChild(const HoldingChild&) = delete;
  HoldingChild& operator=(const HoldingChild&) = delete;

  // The child ran its step and it worked.
  bool Ok() const { return m_pid > 0 && m_ok; }
  const std::string& Report() const { return m_report; }
  // Kills the child (it dies holding what it held) and waits for it.
  void Kill() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
    if (m_hold >= 0) {
      close(m_hold);
      m_hold = -1;
    }
  }

 private:
  pid_t m_pid = -1;
  int m_hold = -1;
  bool m_ok = false;
  std::string m_report;
};

}  // namespace cf::test
