#pragma once
// Every usage event the launcher sends, as the record its caller hands to track().
// Callers only gather the facts; operation names, outcomes and properties are fixed here.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "telemetry/telemetry_event.h"

namespace morvane {

// "app_launch": once per launch, after the mvctl version query has ended.
TelemetryEvent app_launch_event();

// "open_dashboard", "open_browser", "cloud_cta_click": source as given (any text, the
// empty one included), "panel" when none is given.
TelemetryEvent open_dashboard_event(std::optional<std::string> source);
TelemetryEvent open_browser_event(std::optional<std::string> source);
TelemetryEvent cloud_cta_click_event(std::optional<std::string> source);

// "check_update": after the dry-run upgrade ended; error is its failure text.
TelemetryEvent check_update_event(std::optional<std::string> error);

// "configure": after a save's last step; changed_keys in request order (repeats kept),
// env_count the number of environment entries stored, error the first failing step.
TelemetryEvent configure_event(const std::vector<std::string>& changed_keys,
                               std::uint64_t env_count, std::optional<std::string> error);

// One run of a lifecycle operation ("start", "stop", "install", "restart", "upgrade",
// "migrate", "quit").
struct LifecycleRun {
  std::string operation;
  std::string source;  // "panel", "tray", "startup" or the migrate command's source
  std::chrono::steady_clock::time_point started{};  // taken before anything else of the run
  std::optional<std::string> error{};               // the run's failure text
  // The step mvctl reported as failed, taken only when the run failed.
  std::optional<std::string> failed_step{};
  // The migrate command's driver text (taken from its slot), for "migrate" only.
  std::optional<std::string> migrate_driver{};
};
TelemetryEvent lifecycle_event(LifecycleRun run, std::chrono::steady_clock::time_point ended =
                                                     std::chrono::steady_clock::now());

// "docker" when the text contains "docker", "native" for any other non-empty text, else "".
std::string migrate_from_driver(const std::optional<std::string>& driver);
// Whole milliseconds from start to end; 0 when the clock reads earlier than the start.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start,
                         std::chrono::steady_clock::time_point end);

}  // namespace morvane
