#include "session/sign_in.h"

#include <cstdint>
#include <thread>
#include <variant>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/opener.h"
#include "session/account_api.h"
#include "session/account_session.h"
#include "session/launcher_key.h"
#include "session/sign_in_flags.h"
#include "telemetry/json_text.h"
#include "util/url.h"
#include "util/url_encoding.h"

namespace morvane {
namespace {

constexpr uint64_t kDefaultExpiresIn = 600;

struct Handoff {
  std::string authorize_url;
  std::string id;
  std::string secret;
  uint64_t expires_in = kDefaultExpiresIn;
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

const std::string* string_member(const nlohmann::json& body,
                                 std::initializer_list<std::string_view> path) {
  const nlohmann::json* value = json_member(body, path);
  return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// The server's reply to the authorize-URL request, when it offers a usable hand-off.
// The browser is only ever pointed at an absolute http(s) address.
std::optional<Handoff> read_handoff(const std::optional<AccountResponse>& response) {
  if (!response || response->status != 200) return std::nullopt;
  const auto* url = string_member(response->body, {"data", "authorize_url"});
  const auto* id = string_member(response->body, {"data", "handoff", "id"});
  const auto* secret = string_member(response->body, {"data", "handoff", "secret"});
  if (url == nullptr || id == nullptr || secret == nullptr) return std::nullopt;
  auto parsed = parse_url(*url);
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return std::nullopt;
  Handoff handoff{*url, *id, *secret};
  const nlohmann::json* expires = json_member(response->body, {"data", "handoff", "expires_in"});
  if (expires != nullptr && expires->is_number_unsigned()) {
    handoff.expires_in = expires->get<uint64_t>();
  }
  return handoff;
}

// What one poll answer means: an outcome, or nothing for "poll again".
std::optional<HandoffOutcome> read_poll_answer(const std::optional<AccountResponse>& response) {
  if (!response || response->status == 429) return std::nullopt;
  if (response->status == 404) return HandoffError{"sign-in expired; please try again"};
  if (response->status != 200) {
    return HandoffError{fmt::format("unexpected response {}", response->status)};
  }
  const auto* status = string_member(response->body, {"data", "status"});
  if (status == nullptr) return std::nullopt;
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
  return std::nullopt;
}

HandoffOutcome run_handoff(App& app, const std::string& base, const std::string& key,
                           const PollPacing& pacing) {
  const std::string callback = percent_encode_except_unreserved(base + "/auth/tarsel/callback");
  auto handoff = read_handoff(account_http_request(
      "GET", base + "/api/v1/user/tarsel/authorize-url?redirect_uri=" + callback + "&handoff=1",
      key, std::nullopt, std::nullopt));
  if (!handoff) return NoHandoff{};

  if (auto opened = app.opener().open_url(handoff->authorize_url); !opened) {
    return HandoffError{opened.error()};
  }
  emit_login_phase(app, "waiting", std::nullopt);

  const auto start = std::chrono::steady_clock::now();
  nlohmann::json poll_body = nlohmann::json::object();
  poll_body["id"] = handoff->id;
  poll_body["secret"] = handoff->secret;
  const std::string poll_url = base + "/api/v1/user/tarsel/handoff/poll";
  for (;;) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    if (static_cast<uint64_t>(elapsed.count()) >= handoff->expires_in) {
      return HandoffError{"sign-in timed out; please try again"};
    }
    if (pacing.sleep) {
      pacing.sleep(pacing.interval);
    } else {
      std::this_thread::sleep_for(pacing.interval);
    }
    if (sign_in_cancel_requested.load()) return HandoffError{"cancelled"};
    if (auto outcome = read_poll_answer(
            account_http_request("POST", poll_url, key, std::nullopt, poll_body))) {
      return *outcome;
    }
  }
}

}  // namespace

std::string base_url_of(std::string_view endpoint) {
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.remove_suffix(1);
  return std::string(endpoint);
}

void emit_login_phase(App& app, std::string_view phase, std::optional<std::string> error) {
  nlohmann::json payload = nlohmann::json::object();  // members in key order
  payload["phase"] = text_to_json(phase);
  payload["error"] =
      optional_text_to_json(error ? std::optional<std::string_view>(*error) : std::nullopt);
  app.emit(kLoginEvent, payload);
}

std::string sign_in(App& app, const std::string& endpoint, bool fresh, const PollPacing& pacing) {
  const std::string base = base_url_of(endpoint);
  const auto key = load_or_create_launcher_key(launcher_key_path());
  if (!key) return base;

  if (!fresh) {
    if (auto stored = load_session(app)) {
      auto outcome = exchange_launcher_session(base, *key, *stored);
      if (auto* url = std::get_if<LauncherUrl>(&outcome)) return url->url;
      if (!std::holds_alternative<Unauthorized>(outcome)) return base;
      save_session(app, std::nullopt);
    }
  }

  if (sign_in_in_progress.exchange(true)) return base;
  HandoffOutcome outcome;
  {
    // Released before anything is reported, stored or exchanged, and also when the
    // hand-off ends by an exception, so that no later sign-in is locked out.
    struct Release {
      ~Release() { sign_in_in_progress.store(false); }
    } release;
    sign_in_cancel_requested.store(false);
    outcome = run_handoff(app, base, *key, pacing);
  }

  if (auto* error = std::get_if<HandoffError>(&outcome)) {
    const bool cancelled = error->text == "cancelled";
    emit_login_phase(app, cancelled ? "cancelled" : "failed", std::move(error->text));
    return base;
  }
  auto* token = std::get_if<HandoffToken>(&outcome);
  if (token == nullptr) return base;
  save_session(app, token->token);
  emit_login_phase(app, "done", std::nullopt);
  auto exchanged = exchange_launcher_session(base, *key, token->token);
  if (auto* url = std::get_if<LauncherUrl>(&exchanged)) return url->url;
  return base;
}

}  // namespace morvane
