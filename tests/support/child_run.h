#pragma once
// Running a piece of a test in a forked child process, where a hang or a changed identity
// cannot reach the test process.

#include <functional>

namespace morvane::testing {

// Runs `body` in a child process; true when it returned with no test assertion failed in it
// (the child prints its failures). With a positive `deadline_seconds`, a child still running
// then is ended (SIGALRM), so a hang fails the test instead of holding the suite.
bool run_in_child(const std::function<void()>& body, unsigned deadline_seconds = 0);

}  // namespace morvane::testing
