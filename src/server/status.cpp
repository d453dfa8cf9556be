#include "server/status.h"

#include <array>
#include <utility>

#include "app/app.h"
#include "config/app_config.h"
#include "server/deployment.h"
#include "server/health_probe.h"
#include "server/home.h"
#include "util/text.h"

namespace morvane {
namespace {

using Clock = std::chrono::steady_clock;

bool within_start_timeout(Clock::time_point pending, const SteadyNow& now) {
  const Clock::time_point at = now();
  const auto elapsed = at > pending ? at - pending : Clock::duration::zero();
  return std::chrono::duration_cast<std::chrono::seconds>(elapsed) < kStartTimeout;
}

// The idle phase of an installed server whose probe failed. Takes last_error inside
// pending_start only when the start time-out fires. `pending_before` is the pending start
// as it stood when the probe began: a start pending then that another status has ended
// while this probe waited (a probe of its own that found the server healthy first) leaves
// this one's failure no proof that the server stopped.
std::string_view unhealthy_phase(AppState& state, const SteadyNow& now,
                                 std::optional<Clock::time_point> pending_before) {
  return state.pending_start.with([&](std::optional<Clock::time_point>& pending) {
    if (!pending) {
      const bool ended_meanwhile = pending_before && within_start_timeout(*pending_before, now);
      return std::string_view(ended_meanwhile ? "starting" : "stopped");
    }
    if (within_start_timeout(*pending, now)) return std::string_view("starting");
    pending.reset();
    state.last_error.set(std::string(kStartTimeoutText));
    return std::string_view("stopped");
  });
}

}  // namespace

std::string_view phase_of_operation(std::string_view operation) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kPhases{{
      {"stop", "stopping"},
      {"quit", "stopping"},
      {"install", "installing"},
      {"upgrade", "upgrading"},
      {"restart", "restarting"},
      {"migrate", "migrating"},
      {"configure", "configuring"},
      {"start", "starting"},
  }};
  for (const auto& [name, phase] : kPhases) {
    if (name == operation) return phase;
  }
  return "starting";
}

Status compute_status(App& app, const SteadyNow& now) {
  AppState& state = app.state();
  const std::filesystem::path dir = desktop_instance_dir();
  const std::optional<Record> record = read_deployment(dir);
  const std::optional<std::string> operation = state.current_op.get();
  const std::optional<Clock::time_point> pending_before = state.pending_start.get();
  // No lock is held across the probe, the one slow step.
  const bool healthy = record && probe_health(record->port);

  std::string_view phase;
  if (operation) {
    phase = phase_of_operation(*operation);
  } else if (!record) {
    phase = "not_installed";
  } else if (healthy) {
    state.pending_start.set(std::nullopt);
    phase = "running";
  } else {
    phase = unhealthy_phase(state, now, pending_before);
  }

  Status status;
  status.phase = std::string(phase);
  if (record) {
    status.version = record->core_version;
    status.endpoint = record->endpoint;
  }
  status.instance_dir = utf8_lossy(dir.string());
  status.last_error = state.last_error.get();
  status.app_version = std::string(kAppVersion);
  return status;
}

nlohmann::ordered_json serialize_status(const Status& status) {
  auto optional_text = [](const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["phase"] = status.phase;
  out["version"] = optional_text(status.version);
  out["endpoint"] = optional_text(status.endpoint);
  out["instance_dir"] = status.instance_dir;
  out["last_error"] = optional_text(status.last_error);
  out["app_version"] = status.app_version;
  return out;
}

void emit_status(App& app, Status status) { app.emit("status", serialize_status(status)); }

}  // namespace morvane
