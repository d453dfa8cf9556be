#pragma once
// The launcher's client of the local server's account sign-in API: one blocking request
// per call, straight to the server (no proxy, no redirect followed), never printing.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/http_client.h"

namespace morvane {

inline constexpr std::chrono::seconds kAccountRequestTimeout{15};
inline constexpr size_t kAccountBodyLimit = 1048576;
inline constexpr const char* kLauncherHeader = "X-Morvane-Launcher";

// A response of any status; the body is JSON null unless it is one JSON document.
struct AccountResponse {
  uint16_t status = 0;
  nlohmann::json body;
};

// What trading a bearer token for a launcher sign-in URL gave.
struct LauncherUrl {
  std::string url;
};
struct Unauthorized {};  // the server answered 401: the token is refused
struct OtherFailure {};  // no response, another status, or an answer without the code
using ExchangeOutcome = std::variant<LauncherUrl, Unauthorized, OtherFailure>;

// The request as sent: the launcher header, "Authorization: Bearer {token}" when a token
// is given, a compact JSON body with its content type when one is given.
HttpRequest account_request(std::string_view method, std::string url,
                            const std::string& launcher_key,
                            const std::optional<std::string>& token,
                            const std::optional<nlohmann::json>& body);

// None when no response arrived (refused, timed out, not an http(s) URL, a header value
// that would break the request).
std::optional<AccountResponse> account_http_request(std::string_view method, std::string url,
                                                    const std::string& launcher_key,
                                                    const std::optional<std::string>& token,
                                                    const std::optional<nlohmann::json>& body);

// POST {base}/api/v1/user/launcher-session with the token; on success the launcher URL
// {base}/auth/launcher?code={code}, the code appended as the server gave it.
ExchangeOutcome exchange_launcher_session(const std::string& base, const std::string& launcher_key,
                                          const std::string& token);

// The JSON member at a path of object members, or nothing when a step is missing or not
// an object.
const nlohmann::json* json_member(const nlohmann::json& value,
                                  std::initializer_list<std::string_view> path);

}  // namespace morvane
