#include "session/account_api.h"

#include "util/strict_json.h"
#include "util/text.h"

namespace morvane {
namespace {

// One JSON document with only blanks around it; anything else reads as null.
nlohmann::json body_json(const std::string& bytes) {
  if (!is_valid_utf8(bytes)) return nullptr;
  auto document = parse_strict_json(bytes);
  if (!document) return nullptr;
  return std::move(document->value);
}

// Only the plain integer 0: the reader keeps "0" apart from "-0", "0.0", "0e0" and "\"0\"".
bool is_plain_zero(const nlohmann::json* code) {
  return code != nullptr && code->is_number_unsigned() && code->get<uint64_t>() == 0;
}

}  // namespace

const nlohmann::json* json_member(const nlohmann::json& value,
                                  std::initializer_list<std::string_view> path) {
  const nlohmann::json* at = &value;
  for (auto name : path) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(name);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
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
  return AccountResponse{static_cast<uint16_t>(response->status), body_json(response->body)};
}

ExchangeOutcome exchange_launcher_session(const std::string& base, const std::string& launcher_key,
                                          const std::string& token) {
  auto response = account_http_request("POST", base + "/api/v1/user/launcher-session", launcher_key,
                                       token, std::nullopt);
  if (!response) return OtherFailure{};
  if (response->status == 401) return Unauthorized{};
  if (response->status != 200) return OtherFailure{};
  if (!is_plain_zero(json_member(response->body, {"code"}))) return OtherFailure{};
  const nlohmann::json* code = json_member(response->body, {"data", "code"});
  if (code == nullptr || !code->is_string()) return OtherFailure{};
  return LauncherUrl{base + "/auth/launcher?code=" + code->get<std::string>()};
}

}  // namespace morvane
