#pragma once
// A blocking HTTP client for the launcher's few requests (telemetry posts, the server's
// account API): one connection per request, an overall time-out, never a proxy, never a
// redirect followed, http and https only, nothing printed.

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.h"

namespace morvane {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::chrono::milliseconds timeout{15000};
  // Body bytes kept at most; the rest of a longer body is not read.
  size_t max_body = std::numeric_limits<size_t>::max();
  // Telemetry does not look at the answer: stop once the head has arrived.
  bool read_body = true;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // The body was cut at max_body, or its reading ended early (time-out, broken connection).
  bool body_incomplete = false;
};

// A transport failure (no response head) is an error; any HTTP status is a response.
// URLs other than http:// and https://, and header values holding CR, LF or NUL, send
// nothing, and a request that gets no thread for its time-out is not made. Error texts never
// contain the URL, headers or body.
Result<HttpResponse> http_request(const HttpRequest& request);

}  // namespace morvane
