#include "server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/files.h"
#include "server/health_probe.h"
#include "server_routes.h"

namespace standin {
namespace {

std::filesystem::path pid_file(const std::filesystem::path& dir) {
  return dir / ".standin-server.pid";
}

// The process must be our server for this instance, not a stranger that got the pid.
bool is_our_server(int pid, const std::filesystem::path& dir) {
  // cmdline separates arguments with NUL bytes, so the trailing NUL makes "--dir /a" not match a
  // server for "/a/b".
  auto cmdline = morvane::read_file("/proc/" + std::to_string(pid) + "/cmdline");
  if (!cmdline) return false;
  return cmdline->find(std::string("__serve") + '\0') != std::string::npos &&
         cmdline->find(std::string("--dir") + '\0' + dir.string() + '\0') != std::string::npos;
}

}  // namespace

int slow_start_delay_ms() {
  const char* value = std::getenv("MVCTL_STANDIN_SLOW_START_MS");
  // A negative value counts as 0, as does text atoi cannot read.
  return value ? std::max(0, std::atoi(value)) : 0;
}

std::optional<int> running_server(const std::filesystem::path& dir) {
  auto text = morvane::read_file(pid_file(dir));
  if (!text) return std::nullopt;
  int pid = std::atoi(text->c_str());
  if (pid <= 0 || !is_our_server(pid, dir)) return std::nullopt;
  return pid;
}

std::optional<std::string> launch_server(const std::filesystem::path& dir, uint16_t port) {
  std::error_code ec;
  // Errors are ignored here; if the log cannot be opened, output goes to /dev/null.
  std::filesystem::create_directories(dir / "logs", ec);
  const std::string log = (dir / "logs" / "morvane.log").string();
  const std::string dir_text = dir.string();
  const std::string port_text = std::to_string(port);
  const int slow_start_ms = slow_start_delay_ms();
  const std::string slow_start_text = std::to_string(slow_start_ms);

  pid_t first = fork();
  if (first < 0) return "fork failed";
  if (first == 0) {
    // Detach: a session of its own, and a second fork so no terminal or parent holds it.
    setsid();
    // The session leader exits at once, leaving a grandchild that cannot regain a controlling
    // terminal and is no longer this process's child.
    if (fork() != 0) _exit(0);
    int null_fd = open("/dev/null", O_RDONLY);
    int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(null_fd, 0);
    dup2(log_fd < 0 ? null_fd : log_fd, 1);
    dup2(log_fd < 0 ? null_fd : log_fd, 2);
    // Closes inherited descriptors so the server does not hold open pipes the caller is reading.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execl("/proc/self/exe", "mvctl", "__serve", "--dir", dir_text.c_str(), "--port",
          port_text.c_str(), "--healthz-after-ms", slow_start_text.c_str(),
          static_cast<char*>(nullptr));
    // _exit skips atexit handlers and the stdio buffers copied from the parent.
    _exit(127);
  }
  // Reaps only the short-lived first child; the server itself is never waited for.
  waitpid(first, nullptr, 0);

  // A slow start returns once the server listens; /healthz answers later.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline) {
    // With a slow start /healthz answers 503 for a while, so the pid file, written once the server
    // listens, is the signal instead. The loop polls every 50 ms, about 300 times in 15 seconds.
    if (slow_start_ms > 0 ? running_server(dir).has_value() : morvane::probe_health(port)) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "Morvane did not answer on port " + port_text;
}

void stop_server(const std::filesystem::path& dir) {
  auto pid = running_server(dir);
  if (!pid) return;
  kill(*pid, SIGTERM);
  // Waits up to 100 × 50 ms = 5 seconds for SIGTERM to take effect.
  for (int i = 0; i < 100 && running_server(dir); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (auto still = running_server(dir)) kill(*still, SIGKILL);
  std::error_code ec;
  // Removed here as well, since a process killed with SIGKILL cannot remove it.
  std::filesystem::remove(pid_file(dir), ec);
}

int run_server_mode(const Invocation& call) {
  ServerContext context;
  context.instance_dir = call.option("--dir").value_or(".");
  // A missing "--port" gives port 0.
  context.port = static_cast<uint16_t>(std::atoi(call.option("--port").value_or("0").c_str()));
  context.healthy_from =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(std::atoi(call.option("--healthz-after-ms").value_or("0").c_str()));
  const Routes routes = server_routes(context);
  // Scratch instances of tests are deleted with their server still running when a test
  // ends early: the stand-in server then leaves with its instance instead of holding a port.
  std::thread([dir = context.instance_dir] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      std::error_code ec;
      if (!std::filesystem::exists(dir, ec) && !ec) _exit(0);
    }
  }).detach();
  // The pid file is written only once listening, so running_server finding it means the port
  // answers.
  bool ok = serve_http(context.port, routes, [&] {
    (void)morvane::write_atomic(pid_file(context.instance_dir), std::to_string(getpid()) + "\n");
    std::printf("Morvane (stand-in) listening on http://127.0.0.1:%u\n", context.port);
    std::fflush(stdout);
  });
  if (!ok) std::fprintf(stderr, "Morvane (stand-in) cannot listen on port %u\n", context.port);
  // serve_http returning means serving failed or ended, so the mode always exits with 1.
  return 1;
}

}  // namespace standin
