/*
 * Spawns the companion with three pipes, hands its two output pipes to a pump thread, and gives
 * the caller a child handle whose next() pops from a shared EventChannel. The pump polls both
 * pipes and cuts each stream with its own OutputSplitter. It pushes pieces, then read errors, then
 * Terminated, and then closes the channel. The handle and the thread share the channel and the
 * process through shared pointers, so either may outlive the other.
 */
#include "platform/process_sidecar.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/output_splitter.h"
#include "platform/process_tree.h"
#include "util/guarded_thread.h"

namespace morvane {
namespace {

// An unbounded queue with a close flag, so the pushing side never blocks.
class EventChannel {
 public:
  void push(SidecarEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    ready_.notify_one();
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }
  std::optional<SidecarEvent> next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !events_.empty(); });
    // After close, queued events are still handed out; nothing comes back only once the queue is
    // also empty.
    if (events_.empty()) return std::nullopt;
    SidecarEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<SidecarEvent> events_;
  bool closed_ = false;
};

class ProcessSidecarChild : public SidecarChild {
 public:
  ProcessSidecarChild(std::shared_ptr<ChildProcess> process, UniqueFd stdin_pipe,
                      std::shared_ptr<EventChannel> channel)
      : process_(std::move(process)),
        stdin_pipe_(std::move(stdin_pipe)),
        channel_(std::move(channel)) {}
  int pid() const override { return process_->pid(); }
  std::optional<SidecarEvent> next() override { return channel_->next(); }
  std::shared_ptr<ChildProcess> process() const override { return process_; }

 private:
  std::shared_ptr<ChildProcess> process_;
  // Never written; held open while the child handle lives, so the child sees no end of input.
  UniqueFd stdin_pipe_;
  std::shared_ptr<EventChannel> channel_;
};

// Reads both pipes until each has ended, then waits for the child and reports its end.
void pump(std::shared_ptr<ChildProcess> process, UniqueFd out, UniqueFd err,
          std::shared_ptr<EventChannel> channel) {
  struct Stream {
    UniqueFd fd;
    SidecarEvent::Kind kind;
    OutputSplitter splitter;
  };
  Stream streams[2] = {{std::move(out), SidecarEvent::Kind::Stdout, {}},
                       {std::move(err), SidecarEvent::Kind::Stderr, {}}};
  std::vector<std::string> errors;
  // Each piece carries its stream's kind; the lambda holds channel by reference, and channel lives
  // for the whole of pump.
  auto sink_for = [&](Stream& stream) {
    return [&channel, kind = stream.kind](std::string piece) {
      channel->push({kind, std::move(piece), std::nullopt});
    };
  };
  // Flushes any unterminated tail as a last piece, then closes the descriptor so that later turns
  // stop polling it.
  auto end_stream = [&](Stream& stream) {
    stream.splitter.finish(sink_for(stream));
    stream.fd.reset();
  };

  char buffer[8192];
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    // polled[i] is the stream behind fds[i], since ended streams are skipped when the array is
    // built.
    Stream* polled[2];
    for (auto& stream : streams) {
      if (!stream.fd) continue;
      fds[count] = {stream.fd.get(), POLLIN, 0};
      polled[count++] = &stream;
    }
    // Both pipes have ended, and only now is the child waited for.
    if (count == 0) break;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      errors.push_back(std::string("failed to wait for output: ") + std::strerror(errno));
      // A failed poll ends both open streams and flushes their tails, so the wait below still
      // runs.
      for (nfds_t i = 0; i < count; ++i) end_stream(*polled[i]);
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      // Hang-up and error states land here too; the read then returns 0 or fails, and that ends
      // the stream.
      if (fds[i].revents == 0) continue;
      Stream& stream = *polled[i];
      ssize_t got = ::read(stream.fd.get(), buffer, sizeof buffer);
      if (got > 0) {
        stream.splitter.feed(std::string_view(buffer, static_cast<size_t>(got)), sink_for(stream));
      } else if (got == 0) {
        end_stream(stream);
      } else if (errno != EINTR && errno != EAGAIN) {
        errors.push_back(std::string("failed to read output: ") + std::strerror(errno));
        end_stream(stream);
      }
    }
  }
  for (auto& text : errors) channel->push({SidecarEvent::Kind::Error, std::move(text), {}});

  // Blocks until the child exits; when the wait fails, the termination carries no exit code.
  auto exit = process->wait_exit();
  if (!exit) {
    channel->push({SidecarEvent::Kind::Error, "failed to wait for the child: " + exit.error(), {}});
  }
  channel->push({SidecarEvent::Kind::Terminated, {}, exit ? exit->code : std::nullopt});
  // Closed only after Terminated is queued, so a reader sees it before next() returns nothing.
  channel->close();
}

}  // namespace

ProcessSidecarService::ProcessSidecarService(std::optional<std::filesystem::path> program_dir,
                                             ThreadStarter start_thread)
    : program_dir_(std::move(program_dir)), start_thread_(std::move(start_thread)) {}

// Detached: the pump's own shared pointers keep the channel and the process alive after the
// service and the child handle are gone.
void ProcessSidecarService::start_detached_thread(std::function<void()> body) {
  start_thread("sidecar-output", std::move(body)).detach();
}

Result<std::filesystem::path> ProcessSidecarService::resolve(const std::string& name) {
  if (program_dir_) return *program_dir_ / name;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("failed to get the launcher's own path: " + ec.message());
  std::filesystem::path dir = exe.parent_path();
  if (dir.empty() || !exe.has_filename()) return fail("the launcher's own path has no parent");
  // Development layouts place the executable in a "deps" directory below the bundle.
  if (dir.filename() == "deps") dir = dir.parent_path();
  return dir / name;
}

Result<std::unique_ptr<SidecarChild>> ProcessSidecarService::spawn(const SidecarCommand& command) {
  SpawnOptions options;
  options.program = command.program;
  options.args = command.args;
  options.env = overlay_environment(current_environment(), command.env);
  options.in = StdioKind::Pipe;
  options.out = StdioKind::Pipe;
  options.err = StdioKind::Pipe;
  // A group of its own lets kill_process_tree reach the companion's descendants through that
  // group.
  options.own_process_group = true;
  auto spawned = spawn_process(options);
  if (!spawned) return fail(spawned.error());

  auto channel = std::make_shared<EventChannel>();
  // The channel is shared before the thread starts, so the handle can read whatever the pump
  // pushes.
  auto child =
      std::make_unique<ProcessSidecarChild>(spawned->process, std::move(spawned->in), channel);
  // std::function needs a copyable callable and UniqueFd only moves, so the pipes travel in shared
  // pointers and are moved out inside the thread.
  auto out = std::make_shared<UniqueFd>(std::move(spawned->out));
  auto err = std::make_shared<UniqueFd>(std::move(spawned->err));
  try {
    start_thread_([process = spawned->process, out, err, channel] {
      pump(process, std::move(*out), std::move(*err), channel);
    });
  } catch (const std::exception& error) {
    // Nobody would read its output or wait for it: end the child and reap it here.
    kill_process_tree(*spawned->process);
    (void)spawned->process->wait_exit();
    return fail(std::string("failed to start the output reader: ") + error.what());
  }
  return std::unique_ptr<SidecarChild>(std::move(child));
}

}  // namespace morvane
