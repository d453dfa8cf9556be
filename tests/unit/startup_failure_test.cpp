// A launcher that cannot be built ends with status 101 and says why on standard error.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/child_process.h"
#include "temp_dir.h"

namespace morvane {
namespace {

// Everything the child writes to the descriptor until it closes it.
std::string read_all(int fd) {
  // Reads in 4096-byte chunks until end of file, a read error, or 30 seconds without data, so a
  // child that hangs gives back what it wrote so far instead of holding the test forever.
  std::string text;
  char buffer[4096];
  for (;;) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 30000) <= 0) break;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// Every path the launcher is given lies under a temporary directory, so the run touches no real
// configuration or data.
TEST(StartupFailure, NoDisplayEndsWith101AndTheBuildErrorOnStderr) {
  const std::filesystem::path launcher =
      std::filesystem::path(MORVANE_BINARY_DIR) / "morvane-desktop";
  // The launcher binary is looked for in the build directory; without it the test is skipped, not
  // failed.
  if (!std::filesystem::exists(launcher)) GTEST_SKIP() << "the launcher is not built";
  testing::TempDir sandbox;
  const auto runtime = sandbox.path() / "run";
  std::filesystem::create_directories(runtime);
  // Owner-only access, as a runtime directory normally has.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);

  SpawnOptions options;
  options.program = launcher;
  // No display of any kind: building the application fails.
  options.env = {"PATH=/usr/bin:/bin",
                 "HOME=" + (sandbox.path() / "home").string(),
                 "XDG_RUNTIME_DIR=" + runtime.string(),
                 "XDG_CONFIG_HOME=" + (sandbox.path() / "config").string(),
                 "XDG_DATA_HOME=" + (sandbox.path() / "data").string(),
                 "XDG_CACHE_HOME=" + (sandbox.path() / "cache").string(),
                 "MORVANE_HOME=" + (sandbox.path() / "home" / "Morvane").string(),
                 "MORVANE_TELEMETRY=off"};
  options.err = StdioKind::Pipe;
  auto spawned = spawn_process(options);
  ASSERT_TRUE(spawned) << spawned.error();
  // Standard error is drained before waiting, so a child that writes more than the pipe holds
  // cannot block on the full pipe while the test waits for it to exit.
  const std::string err = read_all(spawned->err.get());
  auto exit = spawned->process->wait_exit();
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->code, 101);
  // The message must start with this prefix and end with a newline.
  EXPECT_TRUE(err.starts_with("error while building Morvane Desktop: ")) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
}

}  // namespace
}  // namespace morvane
