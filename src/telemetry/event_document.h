#pragma once
// The JSON document of one telemetry event.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "telemetry/telemetry_event.h"

namespace morvane {

// What a document takes from the launcher's surroundings; track() gathers it.
struct EventContext {
  std::string os;
  std::string arch;
  std::string locale;
  std::string core_version;
  std::string mvctl_version;
  std::string event_id;
  std::string instance_id;
  std::string version;    // the launcher's version
  std::string timestamp;  // utc_timestamp()
  // The user's profile folder, hidden from the error text; looked up only for an event
  // that has one.
  std::optional<std::string> profile;
};

// The document: keys in ascending byte order at both levels, the event's properties
// merged into "features" over the built-in ones, the error text scrubbed and bounded.
nlohmann::json build_event_document(TelemetryEvent event, const EventContext& context);

}  // namespace morvane
