/*
 * Forks, runs the body in the child, and reports success only when the child exits normally with
 * status zero.
 */
#include "child_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace morvane::testing {

bool run_in_child(const std::function<void()>& body, unsigned deadline_seconds) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (deadline_seconds > 0) alarm(deadline_seconds);
    body();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A child ended by SIGALRM did not exit normally, so WIFEXITED is false and the run counts as
  // failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace morvane::testing
