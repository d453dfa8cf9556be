/*
 * Keeps one launcher per user. The first launch takes an exclusive flock on a lock file in a
 * private folder and listens on a Unix socket beside it. A later launch connects, sends its
 * arguments and working directory as JSON, and closes. A guard thread polls an eventfd, the
 * listener and every peer, reads each peer to end of stream within its own time limit, and passes
 * the parsed message to the handler.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/env.h"
#include "platform/files.h"
#include "util/guarded_thread.h"
#include "util/strict_json.h"

namespace morvane {
namespace {

constexpr std::string_view kBaseName = "app.morvane.desktop";
// 1 MiB: a peer whose data grows past this is dropped unparsed.
constexpr std::size_t kMaxMessageBytes = 1 << 20;
// 2000 ms is each peer's read window here, and, as whole seconds, the send time-out of
// notify_running_instance.
constexpr int kPeerTimeoutMs = 2000;
// Peers read at once; a further one takes the place of the one waited for longest.
constexpr std::size_t kMaxPeers = 32;
constexpr int kListenBacklog = 64;
// How long a launch that cannot be accepted (no descriptor left) waits before the next try.
constexpr auto kAcceptPause = std::chrono::milliseconds(250);

using Clock = std::chrono::steady_clock;

// A later launch being read: it sends its message and closes its side.
struct Peer {
  UniqueFd fd;
  std::string data;
  // Set once at accept; when it is reached, the peer is dropped whatever it has sent.
  Clock::time_point deadline;
};

std::string system_error(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::filesystem::path lock_path(const std::filesystem::path& dir) {
  return dir / (std::string(kBaseName) + ".lock");
}

std::filesystem::path socket_path(const std::filesystem::path& dir) {
  return dir / (std::string(kBaseName) + ".sock");
}

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The >= leaves room for the terminating NUL, which the memcpy below copies.
  if (text.size() >= sizeof(address.sun_path)) return fail("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

}  // namespace

// Only a strict JSON object is accepted; non-string entries of args are skipped, and a missing or
// non-string cwd leaves the default.
std::optional<InstanceMessage> parse_instance_message(std::string_view text) {
  auto document = parse_strict_json(text);
  if (!document || !document->value.is_object()) return std::nullopt;
  const nlohmann::json& json = document->value;
  InstanceMessage message;
  if (auto args = json.find("args"); args != json.end() && args->is_array()) {
    for (const auto& arg : *args) {
      if (arg.is_string()) message.args.push_back(arg.get<std::string>());
    }
  }
  if (auto cwd = json.find("cwd"); cwd != json.end() && cwd->is_string()) {
    message.cwd = cwd->get<std::string>();
  }
  return message;
}

std::string render_instance_message(const InstanceMessage& message) {
  // The replace handler puts replacement characters in for invalid UTF-8 instead of throwing, and
  // -1 gives compact output.
  return nlohmann::json{{"args", message.args}, {"cwd", message.cwd}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

InstanceMessage current_instance_message() {
  InstanceMessage message;
  if (auto cmdline = read_file("/proc/self/cmdline")) {
    std::string_view rest = *cmdline;
    while (!rest.empty()) {
      // Each argument ends in a NUL. For the bytes a, NUL, b, NUL this takes a, then b, then stops
      // on the empty rest, with no empty last argument. A tail with no NUL is taken whole.
      auto end = rest.find('\0');
      message.args.emplace_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  std::error_code error;
  // On failure the error_code overload returns an empty path, so cwd is empty.
  message.cwd = std::filesystem::current_path(error).string();
  return message;
}

Result<std::filesystem::path> single_instance_dir() {
  // The runtime folder is used only when it is set, absolute and an existing directory; otherwise
  // a per-uid folder under /tmp is used.
  if (auto runtime = env_var("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    std::filesystem::path dir(*runtime);
    std::error_code error;
    if (dir.is_absolute() && std::filesystem::is_directory(dir, error)) return dir;
  }
  std::filesystem::path dir =
      std::filesystem::path("/tmp") / (std::string(kBaseName) + "-" + std::to_string(getuid()));
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error(dir.string()));
  // Somebody else may have made it first: use it only when it is ours and private.
  struct stat info {};
  // lstat does not follow a symlink at that name, so a symlink fails the S_ISDIR check.
  if (lstat(dir.c_str(), &info) != 0) return fail(system_error(dir.string()));
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
    return fail(dir.string() + " is not a private directory of this user");
  }
  return dir;
}

// Returns a null guard, not an error, when another process holds the lock; any other failure is an
// error.
Result<std::unique_ptr<SingleInstanceGuard>> SingleInstanceGuard::acquire(
    const std::filesystem::path& dir, Handler on_message) {
  auto lock = lock_path(dir);
  // O_NOFOLLOW refuses a symlink as the lock file. The file itself stays; only the flock on it
  // counts.
  UniqueFd lock_fd(open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock_fd) return fail(system_error(lock.string()));
  if (flock(lock_fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::unique_ptr<SingleInstanceGuard>();
    return fail(system_error(lock.string()));
  }

  // Holding the lock, any socket left here belongs to a launcher that is gone.
  auto path = socket_path(dir);
  auto address = socket_address(path);
  if (!address) return fail(address.error());
  // bind fails on an existing path, so a leftover socket file has to go first; it is fine if there
  // is none.
  unlink(path.c_str());
  UniqueFd listen_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listen_fd ||
      bind(listen_fd.get(), reinterpret_cast<sockaddr*>(&*address), sizeof *address) ||
      chmod(path.c_str(), 0600) != 0 || listen(listen_fd.get(), kListenBacklog) != 0) {
    return fail(system_error(path.string()));
  }
  UniqueFd wake_fd(eventfd(0, EFD_CLOEXEC));
  if (!wake_fd) {
    auto text = system_error("eventfd");
    // The socket is already bound, so its file is removed before the lock descriptor is released
    // on return.
    unlink(path.c_str());
    return fail(text);
  }
  return std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard(
      std::move(lock_fd), std::move(listen_fd), std::move(wake_fd), path, std::move(on_message)));
}

SingleInstanceGuard::SingleInstanceGuard(UniqueFd lock_fd, UniqueFd listen_fd, UniqueFd wake_fd,
                                         std::filesystem::path socket, Handler on_message)
    : lock_fd_(std::move(lock_fd)),
      listen_fd_(std::move(listen_fd)),
      wake_fd_(std::move(wake_fd)),
      socket_path_(std::move(socket)),
      on_message_(std::move(on_message)),
      thread_(start_thread("instance-guard", [this] { serve(); })) {}

SingleInstanceGuard::~SingleInstanceGuard() {
  std::uint64_t one = 1;
  // Any readable event on the eventfd makes serve return, so the join does not wait on a blocking
  // poll.
  [[maybe_unused]] auto written = write(wake_fd_.get(), &one, sizeof one);
  thread_.join();
  // The socket goes before the lock: a launcher that takes the lock next binds its own.
  unlink(socket_path_.c_str());
  lock_fd_.reset();
}

// Every peer is read at once, each within its own time limit, so a peer that connects and
// sends nothing holds up no other launch.
void SingleInstanceGuard::serve() {
  // entries holds the wake fd at 0, the listener at 1 and peers[i] at i + 2, rebuilt on every
  // turn.
  std::vector<Peer> peers;
  std::vector<pollfd> entries;
  char buffer[4096];
  // While set, the listening socket is left out of the poll: a launch that could not be
  // accepted stays queued and would wake it again at once.
  std::optional<Clock::time_point> accept_paused_until;
  bool said_paused = false;
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (accept_paused_until && now >= *accept_paused_until) accept_paused_until.reset();
    entries.assign(
        {{wake_fd_.get(), POLLIN, 0}, {accept_paused_until ? -1 : listen_fd_.get(), POLLIN, 0}});
    int timeout = -1;
    const auto wait_until = [&](Clock::time_point until) {
      // Rounds up by a millisecond so poll does not return just before the deadline: 1.7 ms left
      // truncates to 1 and waits 2, and a deadline already passed gives 0.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
      // The shortest wait over the pause and all peers wins; when there are none, timeout stays -1
      // and poll waits for an event.
      if (timeout < 0 || left < timeout) timeout = static_cast<int>(std::max<long>(left, 0));
    };
    if (accept_paused_until) wait_until(*accept_paused_until);
    for (const Peer& peer : peers) {
      entries.push_back({peer.fd.get(), POLLIN, 0});
      wait_until(peer.deadline);
    }
    if (poll(entries.data(), entries.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (entries[0].revents != 0) return;

    // Backwards, so that erasing keeps the earlier indices valid.
    for (std::size_t i = peers.size(); i-- > 0;) {
      Peer& peer = peers[i];
      bool done = false;
      if (entries[i + 2].revents != 0) {
        ssize_t got = read(peer.fd.get(), buffer, sizeof buffer);
        if (got > 0) {
          peer.data.append(buffer, static_cast<std::size_t>(got));
          done = peer.data.size() > kMaxMessageBytes;
        } else if (got == 0) {
          // End of stream means the sender closed its side, so the data is the whole message; one
          // that does not parse is dropped without a word.
          if (auto message = parse_instance_message(peer.data)) on_message_(std::move(*message));
          done = true;
        } else {
          // EAGAIN from the non-blocking socket keeps the peer for the next turn.
          done = errno != EINTR && errno != EAGAIN;
        }
      }
      // Checked for peers with no event too, so a silent peer is dropped once its time is up.
      if (done || Clock::now() >= peer.deadline) peers.erase(peers.begin() + i);
    }

    if ((entries[1].revents & POLLIN) == 0) continue;
    UniqueFd client(accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client) {
      const int error = errno;
      if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK || error == ECONNABORTED) {
        continue;
      }
      // Out of descriptors (or another lasting failure): try again a little later, and say
      // so once while it lasts.
      accept_paused_until = Clock::now() + kAcceptPause;
      if (!said_paused) {
        std::fprintf(stderr, "failed to accept a later launch: %s; trying again shortly\n",
                     std::strerror(error));
        said_paused = true;
      }
      continue;
    }
    said_paused = false;
    // Only launches by the same user may bring the window forward.
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the connecting process's credentials; a connection from another uid is
    // dropped along with client.
    if (getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != getuid()) {
      continue;
    }
    // At the cap, the peer with the earliest deadline, which is the one accepted first, is dropped
    // to make room.
    if (peers.size() >= kMaxPeers) {
      peers.erase(std::min_element(peers.begin(), peers.end(), [](const Peer& a, const Peer& b) {
        return a.deadline < b.deadline;
      }));
    }
    peers.push_back(
        {std::move(client), {}, Clock::now() + std::chrono::milliseconds(kPeerTimeoutMs)});
  }
}

// Sends the message and then closes; the close marks the message's end, which the serving side
// waits for before it parses.
Result<void> notify_running_instance(const std::filesystem::path& dir,
                                     const InstanceMessage& message) {
  auto path = socket_path(dir);
  auto address = socket_address(path);
  if (!address) return fail(address.error());
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fail(system_error("socket"));
  timeval timeout{kPeerTimeoutMs / 1000, 0};
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&*address), sizeof *address) != 0) {
    return fail(system_error(path.string()));
  }
  const std::string text = render_instance_message(message);
  std::string_view rest = text;
  while (!rest.empty()) {
    // MSG_NOSIGNAL makes a peer that has gone show up as EPIPE rather than a SIGPIPE.
    ssize_t sent = send(fd.get(), rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) return fail(system_error(path.string()));
    // send may take only part of the text; the loop sends the remainder.
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  return {};
}

}  // namespace morvane
