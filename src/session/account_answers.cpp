/*
 * Turns the account API's answers into the launcher's outcomes and leaves the sending to
 * account_api. account_body builds the JSON body that each AccountResponse carries. The three
 * readers then look up members by path through json_member and check each member's JSON type
 * before reading it, so a null body or one of an unexpected shape falls through to failure or
 * "poll again". launcher_session_outcome serves the token exchange, read_handoff the authorize-URL
 * answer, and read_poll_answer each poll of sign_in's hand-off loop.
 */
#include "session/account_answers.h"

#include <fmt/format.h>

#include "util/strict_json.h"
#include "util/text.h"
#include "util/url.h"

namespace morvane {
namespace {

// Only the plain integer 0: the reader keeps "0" apart from "-0", "0.0", "0e0" and "\"0\"".
bool is_plain_zero(const nlohmann::json* code) {
  // Only a value held as an unsigned integer passes, so a string, a float or a signed number is
  // refused before get runs; a missing member (null pointer) fails too.
  return code != nullptr && code->is_number_unsigned() && code->get<uint64_t>() == 0;
}

const std::string* string_member(const nlohmann::json& body,
                                 std::initializer_list<std::string_view> path) {
  const nlohmann::json* value = json_member(body, path);
  // The pointer points into body, so it is valid only while body lives unchanged; it is null when
  // a step is missing or the end is not a string.
  return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

nlohmann::json account_body(std::string_view bytes) {
  // Bytes that are not UTF-8 give a null body, and every reader then finds no members in it.
  if (!is_valid_utf8(bytes)) return nullptr;
  auto document = parse_strict_json(bytes);
  if (!document) return nullptr;
  return std::move(document->value);
}

ExchangeOutcome launcher_session_outcome(const std::string& base,
                                         const std::optional<AccountResponse>& response) {
  if (!response) return OtherFailure{};
  // 401 is checked before the body, so a refused token is Unauthorized whatever the body holds.
  if (response->status == 401) return Unauthorized{};
  if (response->status != 200) return OtherFailure{};
  // Both checks must pass: with base B, {"code":0,"data":{"code":"ab"}} gives
  // B/auth/launcher?code=ab.
  if (!is_plain_zero(json_member(response->body, {"code"}))) return OtherFailure{};
  const nlohmann::json* code = json_member(response->body, {"data", "code"});
  if (code == nullptr || !code->is_string()) return OtherFailure{};
  return LauncherUrl{base + "/auth/launcher?code=" + code->get<std::string>()};
}

std::optional<Handoff> read_handoff(const std::optional<AccountResponse>& response) {
  if (!response || response->status != 200) return std::nullopt;
  const auto* url = string_member(response->body, {"data", "authorize_url"});
  const auto* id = string_member(response->body, {"data", "handoff", "id"});
  const auto* secret = string_member(response->body, {"data", "handoff", "secret"});
  if (url == nullptr || id == nullptr || secret == nullptr) return std::nullopt;
  auto parsed = parse_url(*url);
  // If parse_url rejects the URL or its scheme is anything but http or https, the whole hand-off
  // is dropped, so the opener never sees it.
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return std::nullopt;
  Handoff handoff{*url, *id, *secret};
  const nlohmann::json* expires = json_member(response->body, {"data", "handoff", "expires_in"});
  // A missing, signed, fractional or string expires_in keeps kDefaultHandoffExpiresIn.
  if (expires != nullptr && expires->is_number_unsigned()) {
    handoff.expires_in = expires->get<uint64_t>();
  }
  return handoff;
}

std::optional<HandoffOutcome> read_poll_answer(const std::optional<AccountResponse>& response) {
  // No response or 429 means poll again; only the caller's time limit ends that wait.
  if (!response || response->status == 429) return std::nullopt;
  if (response->status == 404) return HandoffError{"sign-in expired; please try again"};
  if (response->status != 200) {
    return HandoffError{fmt::format("unexpected response {}", response->status)};
  }
  const auto* status = string_member(response->body, {"data", "status"});
  if (status == nullptr) return std::nullopt;
  // For a failed sign-in, the server's message wins over its code, and a fixed text covers the
  // case where neither is a string.
  if (*status == "failed") {
    if (const auto* msg = string_member(response->body, {"data", "error", "msg"})) {
      return HandoffError{*msg};
    }
    if (const auto* code = string_member(response->body, {"data", "error", "code"})) {
      return HandoffError{*code};
    }
    return HandoffError{"sign-in failed"};
  }
  if (*status == "completed") {
    if (const auto* token = string_member(response->body, {"data", "result", "token"})) {
      return HandoffToken{*token};
    }
    return HandoffError{"sign-in returned no session"};
  }
  // Any other status text means poll again.
  return std::nullopt;
}

}  // namespace morvane
