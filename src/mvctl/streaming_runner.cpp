#include "mvctl/streaming_runner.h"

#include <fmt/format.h>

#include "app/app.h"
#include "mvctl/envelope.h"
#include "mvctl/mvctl_env.h"
#include "mvctl/mvctl_slots.h"
#include "platform/sidecar.h"
#include "server/home.h"
#include "util/text.h"

namespace morvane {
namespace {

constexpr size_t kTailLines = 20;

bool recorded_operation(const std::string& op) {
  return op != "list" && op != "version" && op != "check_update" && op != "migrate_plan";
}

// Forwards the non-blank lines of a standard-error piece and keeps the last of them.
void take_stderr_piece(App& app, const std::string& op, std::string_view piece,
                       std::vector<std::string>& tail) {
  const std::string text = utf8_lossy(piece);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line(trim_white_end(std::string_view(text).substr(start, end - start)));
    start = end + 1;
    if (line.empty()) continue;
    app.emit("mvctl-log", {{"line", line}, {"op", op}});
    const bool full = tail.size() >= kTailLines;
    tail.push_back(std::move(line));
    if (full) tail.erase(tail.begin());
  }
}

}  // namespace

std::vector<std::string> mvctl_args(const std::string& word) {
  return {word, "--dir", desktop_instance_dir().native()};
}

Result<std::filesystem::path> mvctl_sidecar_path(App& app) {
  return app.sidecar().resolve("mvctl");
}

Result<nlohmann::json> run_mvctl_streaming(App& app, const std::string& op,
                                           std::vector<std::string> args) {
  args.push_back("--output");
  args.push_back("json");

  const DesktopSettings first = load_settings(app);
  const auto user_env = load_settings(app).env;
  EnvPairs env = build_mvctl_env(first.pass_system_proxy, read_system_proxy, user_env,
                                 mvctl_language_slot().get());

  auto program = mvctl_sidecar_path(app);
  if (!program) return fail(fmt::format("mvctl is missing from this build: {}", program.error()));

  auto child = app.sidecar().spawn({*program, std::move(args), std::move(env)});
  if (!child) return fail(fmt::format("failed to run mvctl: {}", child.error()));

  // Fake services start no real process: there is nothing the exit step could kill then.
  std::shared_ptr<ChildProcess> recorded;
  if (recorded_operation(op)) {
    recorded = (*child)->process();
    if (recorded) sidecar_child_pid().set(recorded);
  }

  std::string output;
  std::vector<std::string> tail;
  std::optional<int> exit_code;
  while (auto event = (*child)->next()) {
    switch (event->kind) {
      case SidecarEvent::Kind::Stdout:
        output += event->data;
        break;
      case SidecarEvent::Kind::Stderr:
        take_stderr_piece(app, op, event->data, tail);
        break;
      case SidecarEvent::Kind::Error:
        tail.push_back(event->data);
        break;
      case SidecarEvent::Kind::Terminated:
        exit_code = event->exit_code;
        break;
    }
  }
  if (recorded) {
    // Clear only our own record: a later run's child is never forgotten by this one.
    sidecar_child_pid().with([&](std::shared_ptr<ChildProcess>& slot) {
      if (slot == recorded) slot.reset();
    });
  }
  return parse_envelope(output, exit_code, tail);
}

}  // namespace morvane
