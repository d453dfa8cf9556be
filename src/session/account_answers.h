#pragma once
// What the local server's account API answers mean, apart from sending the requests: the
// body as JSON, the launcher-session exchange's outcome, the hand-off the authorize-URL
// answer offers, and each answer of the hand-off's poll.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "session/account_api.h"

namespace morvane {

// A response body as JSON: one document with only blanks around it, else null.
nlohmann::json account_body(std::string_view bytes);

// The exchange's outcome from its answer (none: no response): the launcher URL
// {base}/auth/launcher?code={code} for a 200 answer with the plain code 0 and a text
// data.code, Unauthorized for 401, OtherFailure for anything else.
ExchangeOutcome launcher_session_outcome(const std::string& base,
                                         const std::optional<AccountResponse>& response);

inline constexpr uint64_t kDefaultHandoffExpiresIn = 600;

// An interactive sign-in the server offers: where the browser goes, and the hand-off's
// poll credentials and lifetime in seconds.
struct Handoff {
  std::string authorize_url;
  std::string id;
  std::string secret;
  uint64_t expires_in = kDefaultHandoffExpiresIn;
};

// How the interactive hand-off ended.
struct NoHandoff {};
struct HandoffToken {
  std::string token;
};
struct HandoffError {
  std::string text;
};
using HandoffOutcome = std::variant<NoHandoff, HandoffToken, HandoffError>;

// The hand-off an authorize-URL answer offers, when it is usable: the browser is only ever
// pointed at an absolute http(s) address.
std::optional<Handoff> read_handoff(const std::optional<AccountResponse>& response);

// What one poll answer means: an outcome, or nothing for "poll again".
std::optional<HandoffOutcome> read_poll_answer(const std::optional<AccountResponse>& response);

}  // namespace morvane
