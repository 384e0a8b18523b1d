// A virtual X server for the window tests: started by the test process on a
// display number the server picks as free, used through DISPLAY, and
// stopped by its process id when the process ends (it also dies with the
// process if that is killed).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace cf::test {

class VirtualDisplay {
 public:
  // The process's server, started on first use; false when none can run.
  static bool Start(std::string* why = nullptr) {
    static VirtualDisplay display;
    if (why) *why = display.m_why;
    return display.m_pid > 0;
  }

 private:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) {
      m_why = "no pipe";
      return;
    }
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      close(fds[0]);
      const int devnull = open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (m_pid < 0) {
      close(fds[0]);
      m_why = "fork failed";
      return;
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      Stop();
      m_why = "Xvfb did not start (is the xvfb package installed?)";
      return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // No accessibility bus: the tests have no session bus to talk to.
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("WAYLAND_DISPLAY");
  }
  ~VirtualDisplay() { Stop(); }

  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
  }

  pid_t m_pid = -1;
  std::string m_why;
};

}  // namespace cf::test
