/*
 * Builds the telemetry POST for a document and sends it, discarding the result.
 */
#include "telemetry/send_telemetry.h"

#include "config/app_config.h"

namespace morvane {

std::string telemetry_user_agent() {
  return std::string(kPackageName) + "/" + std::string(kAppVersion);
}

HttpRequest telemetry_request(std::string endpoint, const nlohmann::json& document) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(endpoint);
  request.headers = {{"User-Agent", telemetry_user_agent()}, {"Content-Type", "application/json"}};
  // Indent -1 gives compact output; ensure_ascii off keeps UTF-8 as is, and the replace handler
  // writes U+FFFD for invalid bytes instead of throwing.
  request.body =
      document.dump(-1, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
  request.timeout = kTelemetryTimeout;
  // The response body is never used here.
  request.read_body = false;
  return request;
}

void send_telemetry(std::string endpoint, nlohmann::json document) {
  (void)http_request(telemetry_request(std::move(endpoint), document));
}

}  // namespace morvane
