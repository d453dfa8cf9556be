#pragma once
// One launcher per user. The first launch holds a lock file for its whole life and
// listens on a Unix socket beside it; a later launch finds the lock taken, tells the
// running launcher about itself through the socket, and ends.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "util/result.h"

namespace morvane {

// What a later launch tells the running one.
struct InstanceMessage {
  std::vector<std::string> args;
  std::string cwd;
  bool operator==(const InstanceMessage&) const = default;
};

// The message as sent, and as read back: a JSON object {"args": [...], "cwd": "..."}, other
// members and elements that are not texts skipped; none when it is no such object.
std::string render_instance_message(const InstanceMessage& message);
std::optional<InstanceMessage> parse_instance_message(std::string_view text);

// This process's command line (from /proc/self/cmdline) and working directory.
InstanceMessage current_instance_message();

// Where the lock and the socket live: $XDG_RUNTIME_DIR when it is an absolute directory,
// else a per-user directory under /tmp made with mode 0700 (refused when another user
// owns it or others may enter it).
Result<std::filesystem::path> single_instance_dir();

class SingleInstanceGuard {
 public:
  using Handler = std::function<void(InstanceMessage)>;

  // Takes the lock in `dir`. A guard when this process is the first: from then on it
  // accepts messages of later launches by the same user and hands each to `on_message`
  // on the guard's own thread. Launches are read side by side, each for at most 2 seconds,
  // so one that connects and sends nothing delays no other. Null when another process holds the
  // lock. An error when the lock or the socket cannot be set up at all.
  static Result<std::unique_ptr<SingleInstanceGuard>> acquire(const std::filesystem::path& dir,
                                                              Handler on_message);
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

 private:
  SingleInstanceGuard(UniqueFd lock_fd, UniqueFd listen_fd, UniqueFd wake_fd,
                      std::filesystem::path socket, Handler on_message);
  void serve();

  UniqueFd lock_fd_;
  UniqueFd listen_fd_;
  UniqueFd wake_fd_;
  std::filesystem::path socket_path_;
  Handler on_message_;
  std::thread thread_;
};

// A later launch: sends `message` to the launcher that holds the lock in `dir`.
Result<void> notify_running_instance(const std::filesystem::path& dir,
                                     const InstanceMessage& message);

}  // namespace morvane
