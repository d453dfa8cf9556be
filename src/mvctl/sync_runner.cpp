#include "mvctl/sync_runner.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <chrono>
#include <thread>

#include "mvctl/envelope.h"
#include "mvctl/streaming_runner.h"
#include "platform/child_process.h"
#include "server/home.h"

namespace morvane {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollInterval{100};

// Reads what the pipe holds within the wait; false once it has ended or failed.
bool drain(int fd, std::string& output, std::chrono::milliseconds wait) {
  pollfd pfd{fd, POLLIN, 0};
  const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<int64_t>(wait.count(), 0)));
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return true;
  char buffer[16384];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN;
  if (got == 0) return false;
  output.append(buffer, static_cast<size_t>(got));
  return true;
}

}  // namespace

Result<void> run_mvctl(App& app, const std::vector<std::string>& args, unsigned timeout_seconds) {
  std::vector<std::string> argv = args;
  argv.insert(argv.end(), {"--dir", desktop_instance_dir().native(), "--output", "json"});

  auto program = mvctl_sidecar_path(app);
  if (!program) return fail(fmt::format("mvctl is missing from this build: {}", program.error()));

  SpawnOptions options;
  options.program = *program;
  options.args = std::move(argv);
  options.env = current_environment();
  options.out = StdioKind::Pipe;
  auto spawned = spawn_process(options);
  if (!spawned) return fail(fmt::format("failed to run mvctl: {}", spawned.error()));
  ChildProcess& child = *spawned->process;
  UniqueFd& out = spawned->out;

  const auto deadline = Clock::now() + std::chrono::seconds(timeout_seconds);
  std::string output;
  bool open = true;
  for (;;) {
    auto exit = child.poll_exit();
    if (!exit) return fail(exit.error());
    if (*exit) {
      // Everything mvctl wrote is in the pipe now. A process it left behind may hold the pipe
      // open: take what is there instead of waiting for an end that may never come.
      while (open) {
        const size_t before = output.size();
        open = drain(out.get(), output, std::chrono::milliseconds(0));
        if (output.size() == before) break;
      }
      out.reset();
      auto result = parse_envelope(output, (*exit)->code, {});
      if (!result) return fail(result.error());
      return {};
    }
    const auto now = Clock::now();
    if (now >= deadline) break;
    // Draining while waiting: mvctl blocks once it fills the pipe.
    const auto wait = std::min<Clock::duration>(kPollInterval, deadline - now);
    const auto until = now + wait;
    while (open && Clock::now() < until) {
      open = drain(out.get(), output,
                   std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
    }
    std::this_thread::sleep_until(until);
  }

  child.send_signal(SIGKILL);
  (void)child.wait_exit();
  std::string joined;
  for (const auto& arg : args) joined += (joined.empty() ? "" : " ") + arg;
  return fail(fmt::format("mvctl {} timed out", joined));
}

}  // namespace morvane
