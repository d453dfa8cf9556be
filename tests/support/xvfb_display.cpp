/*
 * Starts a private Xvfb server for one test and stops it again. start forks, points the child's
 * stdio at /dev/null and execs Xvfb with -displayfd 3, then reads the display number Xvfb writes
 * down the pipe. The destructor sends SIGTERM and reaps the child.
 */
#include "xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace morvane::testing {

Result<std::unique_ptr<XvfbDisplay>> XvfbDisplay::start() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  pid_t pid = fork();
  if (pid < 0) return fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // A test that crashes must not leave its X server behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The write end must survive exec under a known number.
    if (fds[1] == 3) {
      // pipe2 made both ends close-on-exec, and dup2 onto the same descriptor would leave that
      // flag set, so it is cleared here to keep descriptor 3 open across exec.
      fcntl(3, F_SETFD, 0);
    } else {
      dup2(fds[1], 3);
    }
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent drops its write end so that read returns end of file once Xvfb exits.
  close(fds[1]);
  std::string number;
  for (;;) {
    pollfd entry{fds[0], POLLIN, 0};
    // Each byte gets up to 20 seconds. A timeout, a poll error, end of file or a newline ends the
    // number.
    if (poll(&entry, 1, 20000) <= 0) break;
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return fail("Xvfb did not report a display");
  }
  return std::unique_ptr<XvfbDisplay>(new XvfbDisplay(pid, ":" + number));
}

XvfbDisplay::~XvfbDisplay() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace morvane::testing
