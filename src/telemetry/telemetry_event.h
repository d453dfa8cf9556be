#pragma once
// One usage event as a caller fills it before handing it to track().

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane {

struct TelemetryEvent {
  std::string operation;
  std::string outcome;  // "ok" or "error"
  std::uint64_t duration_ms = 0;
  std::optional<std::string> error{};
  // Merged into the document's "features"; ordered by key, one value per key.
  std::map<std::string, nlohmann::json> props{};
};

// Stores the value as a JSON string under the key, replacing an earlier one.
TelemetryEvent with_prop(TelemetryEvent event, std::string_view key, std::string value);
// The same for a value that is copied.
TelemetryEvent with_str_prop(TelemetryEvent event, std::string_view key, std::string_view value);

}  // namespace morvane
