#pragma once
// Posting one telemetry event.

#include <string>

#include <nlohmann/json.hpp>

#include "platform/http_client.h"

namespace morvane {

// "morvane-desktop/{version}".
std::string telemetry_user_agent();
inline constexpr std::chrono::seconds kTelemetryTimeout{8};

// The POST of the document as compact JSON with the launcher's user agent.
HttpRequest telemetry_request(std::string endpoint, const nlohmann::json& document);

// Posts the document and ignores whatever comes back: no status check, no retry, nothing
// logged. Blocks for at most the time-out.
void send_telemetry(std::string endpoint, nlohmann::json document);

}  // namespace morvane
