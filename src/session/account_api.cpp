/*
 * Builds and sends the account API's HTTP requests, and holds the JSON path lookup that the answer
 * readers share. account_http_request gets the fixed timeout, body limit and launcher header from
 * account_request, sends the request through http_request, and pairs the status with the body as
 * account_body reads it. exchange_launcher_session chains that call into launcher_session_outcome.
 */
#include "session/account_api.h"

#include "session/account_answers.h"

namespace morvane {

const nlohmann::json* json_member(const nlohmann::json& value,
                                  std::initializer_list<std::string_view> path) {
  const nlohmann::json* at = &value;
  for (auto name : path) {
    // Each step requires an object, so a path through an array, a string or a null body stops with
    // nullptr before find runs.
    if (!at->is_object()) return nullptr;
    auto it = at->find(name);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  // An empty path returns value itself.
  return at;
}

HttpRequest account_request(std::string_view method, std::string url,
                            const std::string& launcher_key,
                            const std::optional<std::string>& token,
                            const std::optional<nlohmann::json>& body) {
  HttpRequest request;
  request.method = std::string(method);
  request.url = std::move(url);
  request.timeout = kAccountRequestTimeout;
  request.max_body = kAccountBodyLimit;
  request.headers.emplace_back(kLauncherHeader, launcher_key);
  if (token) request.headers.emplace_back("Authorization", "Bearer " + *token);
  if (body) {
    request.headers.emplace_back("Content-Type", "application/json");
    // dump() without an indent gives the compact text.
    request.body = body->dump();
  }
  return request;
}

std::optional<AccountResponse> account_http_request(std::string_view method, std::string url,
                                                    const std::string& launcher_key,
                                                    const std::optional<std::string>& token,
                                                    const std::optional<nlohmann::json>& body) {
  auto response = http_request(account_request(method, std::move(url), launcher_key, token, body));
  if (!response) return std::nullopt;
  // The status is narrowed to 16 bits. The body is parsed whatever the status, so error answers
  // keep their JSON too, and the readers can still read members from them.
  return AccountResponse{static_cast<uint16_t>(response->status), account_body(response->body)};
}

ExchangeOutcome exchange_launcher_session(const std::string& base, const std::string& launcher_key,
                                          const std::string& token) {
  return launcher_session_outcome(
      base, account_http_request("POST", base + "/api/v1/user/launcher-session", launcher_key,
                                 token, std::nullopt));
}

}  // namespace morvane
