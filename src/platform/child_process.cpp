/*
 * Starts programs with posix_spawn and wraps each one in a shared ChildProcess that holds its pid
 * and, when the kernel gives one, a pidfd. Exit checks use waitid with WNOWAIT, so only the
 * destructor reaps; this keeps the pid and group id from being reused while a handle lives.
 * Signals go through the pidfd when there is one. The environment helpers build the list that
 * spawn_process passes as the child's whole environment.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/text.h"

extern char** environ;

namespace morvane {
namespace {

std::string error_text(int error) { return std::strerror(error); }

int open_pidfd(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

std::string_view entry_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Closes both ends unless released.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(error_text(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace

ChildProcess::ChildProcess(int pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}

// Once an exit has been seen, the child is a zombie and the blocking wait returns at once.
// Otherwise WNOHANG keeps the destructor from stalling on a child that is still running.
ChildProcess::~ChildProcess() {
  // Reaping frees the pid; until now it stayed reserved for this child.
  int status = 0;
  ::waitpid(pid_, &status, ended_ ? 0 : WNOHANG);
}

Result<std::optional<ExitInfo>> ChildProcess::query_exit(bool block) {
  siginfo_t info;
  for (;;) {
    // Cleared on each try so that si_pid stays zero when a non-blocking waitid finds the child
    // still running, which is the case tested below; EINTR retries the call.
    std::memset(&info, 0, sizeof info);
    int flags = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, flags) == 0) break;
    if (errno == EINTR) continue;
    return fail(error_text(errno));
  }
  if (info.si_pid == 0) return std::optional<ExitInfo>{};
  ended_ = true;
  ExitInfo exit;
  if (info.si_code == CLD_EXITED) exit.code = info.si_status;
  return std::optional<ExitInfo>{exit};
}

Result<std::optional<ExitInfo>> ChildProcess::poll_exit() { return query_exit(false); }

Result<ExitInfo> ChildProcess::wait_exit() {
  auto exit = query_exit(true);
  if (!exit) return fail(exit.error());
  // A blocking query returns only once the child has ended, so the optional always holds a value
  // here.
  return **exit;
}

bool ChildProcess::send_signal(int signal) const {
  if (pidfd_) return ::syscall(SYS_pidfd_send_signal, pidfd_.get(), signal, nullptr, 0) == 0;
  // Without a pidfd the unreaped child still owns its pid.
  return ::kill(pid_, signal) == 0;
}

// kill with a negative pid targets the group whose id is the child's pid, which the child leads
// only when it was spawned with own_process_group.
bool ChildProcess::signal_group(int signal) const { return ::kill(-pid_, signal) == 0; }

Result<SpawnedProcess> spawn_process(const SpawnOptions& options) {
  // c_str would silently cut an argument at an embedded NUL, so such input is refused before any
  // descriptor is made.
  for (const auto& arg : options.args) {
    if (holds_nul(arg)) return fail("an argument holds a NUL byte");
  }
  for (const auto& entry : options.env) {
    if (holds_nul(entry)) return fail("an environment entry holds a NUL byte");
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  struct Cleanup {
    posix_spawn_file_actions_t* actions;
    posix_spawnattr_t* attr;
    ~Cleanup() {
      posix_spawn_file_actions_destroy(actions);
      posix_spawnattr_destroy(attr);
    }
  } cleanup{&actions, &attr};

  SpawnedProcess spawned;
  UniqueFd child_ends[3];
  const StdioKind kinds[3] = {options.in, options.out, options.err};
  // For a piped stdin the launcher keeps the write end and the read end is dup2'd onto fd 0; out
  // and err are the reverse. child_ends closes the launcher's copies of the child's ends when this
  // function returns, so the child's exit decides when the launcher's reads reach end of file.
  for (int fd = 0; fd < 3; ++fd) {
    if (kinds[fd] == StdioKind::Inherit) continue;
    if (kinds[fd] == StdioKind::Null) {
      posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
      continue;
    }
    auto pipe = make_pipe();
    if (!pipe) return fail(pipe.error());
    UniqueFd& ours = fd == 0 ? spawned.in : (fd == 1 ? spawned.out : spawned.err);
    if (fd == 0) {
      ours = std::move(pipe->write);
      child_ends[fd] = std::move(pipe->read);
    } else {
      ours = std::move(pipe->read);
      child_ends[fd] = std::move(pipe->write);
    }
    // dup2 clears close-on-exec on the child's copy only.
    posix_spawn_file_actions_adddup2(&actions, child_ends[fd].get(), fd);
  }

  // The child starts with no blocked signals and every catchable signal at its default action, so
  // the launcher's mask and ignored signals do not pass on. SIGKILL and SIGSTOP are left out
  // because their actions cannot be set.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attr, &empty);
  sigset_t defaults;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  if (options.own_process_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);

  const std::string program = options.program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : options.env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  pid_t pid = 0;
  int error = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  if (error != 0) return fail(error_text(error));
  // Nobody else reaps our children, so the pid still names this child here.
  spawned.process = std::make_shared<ChildProcess>(pid, open_pidfd(pid));
  return spawned;
}

std::vector<std::string> current_environment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    env.emplace_back(*entry);
  }
  return env;
}

std::vector<std::string> overlay_environment(
    std::vector<std::string> base, const std::vector<std::pair<std::string, std::string>>& pairs) {
  for (const auto& [name, value] : pairs) {
    bool own_name_set = false;
    for (auto& entry : base) {
      std::string_view existing = entry_name(entry);
      if (!ascii_iequal(existing, name)) continue;
      own_name_set = own_name_set || existing == name;
      // Example: base ["http_proxy=a"] with the pair (HTTP_PROXY, b) becomes "http_proxy=b". Since
      // no entry spelled the name exactly as HTTP_PROXY, "HTTP_PROXY=b" is then appended. Each
      // matching entry keeps its own spelling of the name.
      entry = std::string(existing) + "=" + value;
    }
    if (!own_name_set) base.push_back(name + "=" + value);
  }
  return base;
}

}  // namespace morvane
