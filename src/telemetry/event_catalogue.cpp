/*
 * Builds each catalogue event from an operation name and an outcome, "ok" or "error" when an error
 * text is given, then adds properties through with_prop and with_str_prop. Lifecycle events also
 * carry a duration measured on the steady clock, and migrate runs add a classification of their
 * driver text.
 */
#include "telemetry/event_catalogue.h"

#include "telemetry/json_text.h"

namespace morvane {
namespace {

TelemetryEvent sourced_event(std::string operation, std::optional<std::string> source) {
  return with_prop(TelemetryEvent{std::move(operation), "ok"}, "source",
                   std::move(source).value_or("panel"));
}

TelemetryEvent ended_event(std::string operation, std::optional<std::string> error) {
  // The outcome depends only on whether an error is present, so an empty error text still gives
  // "error".
  TelemetryEvent event{std::move(operation), error ? "error" : "ok"};
  event.error = std::move(error);
  return event;
}

}  // namespace

TelemetryEvent app_launch_event() {
  return with_str_prop(TelemetryEvent{"app_launch", "ok"}, "source", "startup");
}

TelemetryEvent open_dashboard_event(std::optional<std::string> source) {
  return sourced_event("open_dashboard", std::move(source));
}

TelemetryEvent open_browser_event(std::optional<std::string> source) {
  return sourced_event("open_browser", std::move(source));
}

TelemetryEvent cloud_cta_click_event(std::optional<std::string> source) {
  return sourced_event("cloud_cta_click", std::move(source));
}

TelemetryEvent check_update_event(std::optional<std::string> error) {
  return with_str_prop(ended_event("check_update", std::move(error)), "source", "settings");
}

TelemetryEvent configure_event(const std::vector<std::string>& changed_keys,
                               std::uint64_t env_count, std::optional<std::string> error) {
  TelemetryEvent event =
      with_str_prop(ended_event("configure", std::move(error)), "source", "settings");
  nlohmann::json keys = nlohmann::json::array();
  for (const std::string& key : changed_keys) keys.push_back(text_to_json(key));
  // insert_or_assign replaces any property of the same name already set on the event.
  event.props.insert_or_assign("changed_keys", std::move(keys));
  event.props.insert_or_assign("env_count", env_count);
  return event;
}

TelemetryEvent lifecycle_event(LifecycleRun run, std::chrono::steady_clock::time_point ended) {
  // Both flags are read before run.operation and run.error are moved into the event below.
  const bool failed = run.error.has_value();
  const bool migrate = run.operation == "migrate";
  TelemetryEvent event = ended_event(std::move(run.operation), std::move(run.error));
  event.duration_ms = elapsed_ms(run.started, ended);
  event = with_str_prop(std::move(event), "source", run.source);
  if (migrate) {
    event = with_str_prop(std::move(event), "migrate_from_driver",
                          migrate_from_driver(run.migrate_driver));
  }
  // A failed_step set on a successful run is dropped.
  if (failed && run.failed_step) {
    event = with_prop(std::move(event), "failed_step", std::move(*run.failed_step));
  }
  return event;
}

std::string migrate_from_driver(const std::optional<std::string>& driver) {
  // Absent and empty both give "", so such a migrate event sends an empty migrate_from_driver;
  // "docker-compose" gives "docker", "podman" gives "native".
  if (!driver || driver->empty()) return "";
  return driver->find("docker") != std::string::npos ? "docker" : "native";
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start,
                         std::chrono::steady_clock::time_point end) {
  // Keeps the unsigned cast from wrapping a negative count into a huge value.
  if (end < start) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count());
}

}  // namespace morvane
