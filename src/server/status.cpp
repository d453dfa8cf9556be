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

// The idle phase of an installed server whose probe failed. Takes last_error inside
// pending_start only when the start time-out fires.
std::string_view unhealthy_phase(AppState& state, const SteadyNow& now) {
  return state.pending_start.with([&](std::optional<Clock::time_point>& pending) {
    if (!pending) return std::string_view("stopped");
    const Clock::time_point at = now();
    const auto elapsed = at > *pending ? at - *pending : Clock::duration::zero();
    if (std::chrono::duration_cast<std::chrono::seconds>(elapsed) < kStartTimeout) {
      return std::string_view("starting");
    }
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
    phase = unhealthy_phase(state, now);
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

void emit_status(App& app, Status status) {
  app.emit("status", serialize_status(status));
}

}  // namespace morvane
