#pragma once
// Child processes of the launcher: start with pipes, wait, signal.
//
// A started child is held by a shared ChildProcess handle that carries a pidfd. The child is
// reaped only when the last handle goes away, so while anyone holds one its pid (and the id of
// the process group it leads) cannot be handed to another process: a signal sent through the
// handle never reaches a stranger.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"
#include "util/result.h"

namespace morvane {

struct ExitInfo {
  // The exit status; absent when a signal ended the child.
  std::optional<int> code;
};

class ChildProcess {
 public:
  // Takes over the pidfd (-1 when the system gave none).
  ChildProcess(int pid, int pidfd);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  int pid() const { return pid_; }
  int pidfd() const { return pidfd_.get(); }

  // Whether the child has ended, without reaping it; nothing while it runs.
  Result<std::optional<ExitInfo>> poll_exit();
  // Blocks until the child has ended, without reaping it.
  Result<ExitInfo> wait_exit();
  // Sends a signal to the child itself; false once it can no longer receive one.
  bool send_signal(int signal) const;
  // Sends a signal to the process group the child leads. Safe while this handle lives: the
  // unreaped child keeps the group's id from being reused.
  bool signal_group(int signal) const;

 private:
  Result<std::optional<ExitInfo>> query_exit(bool block);

  int pid_;
  UniqueFd pidfd_;
  bool ended_ = false;
};

// Inherit passes the launcher's own descriptor on.
enum class StdioKind { Null, Pipe, Inherit };

struct SpawnOptions {
  std::filesystem::path program;
  std::vector<std::string> args;  // after argv[0], bytes as they are
  // The whole environment as NAME=value entries.
  std::vector<std::string> env;
  StdioKind in = StdioKind::Null;
  StdioKind out = StdioKind::Null;
  StdioKind err = StdioKind::Null;
  // The child leads a process group of its own, so its tree can be ended as a whole and a
  // terminal's signals meant for the launcher do not reach it.
  bool own_process_group = true;
};

struct SpawnedProcess {
  std::shared_ptr<ChildProcess> process;
  UniqueFd in;   // write end, when piped
  UniqueFd out;  // read end, when piped
  UniqueFd err;  // read end, when piped
};

// Starts the program. Errors carry the system's text (for example when the file is missing).
Result<SpawnedProcess> spawn_process(const SpawnOptions& options);

// The launcher's own environment as NAME=value entries.
std::vector<std::string> current_environment();

// Lays the pairs over the environment in order. Names are compared without regard to ASCII
// case, as Windows compares them: a pair gives its value to every variable whose name differs
// only in case (so HTTP_PROXY also sets http_proxy) and sets its own name.
std::vector<std::string> overlay_environment(
    std::vector<std::string> base, const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace morvane
