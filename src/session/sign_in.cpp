/*
 * Turns the server's endpoint into the address the launcher opens. That is a launcher sign-in URL
 * when a stored or newly won token can be exchanged, and otherwise the bare base URL. sign_in
 * first tries the stored session, then runs the interactive hand-off through run_handoff, which
 * opens the browser and polls until an outcome, the expiry or a cancel. Two shared flags
 * coordinate this: sign_in_in_progress lets one hand-off run at a time, and
 * sign_in_cancel_requested is cleared at its start and read after each wait. Progress goes out as
 * login events through app.emit.
 */
#include "session/sign_in.h"

#include <cstdint>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/opener.h"
#include "session/account_answers.h"
#include "session/account_api.h"
#include "session/account_session.h"
#include "session/launcher_key.h"
#include "session/sign_in_flags.h"
#include "telemetry/json_text.h"
#include "util/url_encoding.h"

namespace morvane {
namespace {

HandoffOutcome run_handoff(App& app, const std::string& base, const std::string& key,
                           const PollPacing& pacing) {
  // The callback is percent-encoded so that it travels as a single query value.
  const std::string callback = percent_encode_except_unreserved(base + "/auth/tarsel/callback");
  auto handoff = read_handoff(account_http_request(
      "GET", base + "/api/v1/user/tarsel/authorize-url?redirect_uri=" + callback + "&handoff=1",
      key, std::nullopt, std::nullopt));
  // No usable hand-off ends quietly as NoHandoff, which sign_in answers with the base URL and no
  // event.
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
    // Expiry is measured from the browser's opening and checked before each wait, so with
    // expires_in 600, once 600 seconds have passed no further poll is sent.
    if (static_cast<uint64_t>(elapsed.count()) >= handoff->expires_in) {
      return HandoffError{"sign-in timed out; please try again"};
    }
    if (pacing.sleep) {
      pacing.sleep(pacing.interval);
    } else {
      std::this_thread::sleep_for(pacing.interval);
    }
    // The cancel flag is read after the sleep, so a cancel takes effect within one interval and no
    // poll follows it.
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
      // Only a 401 discards the stored token; any other failure keeps it and returns the base.
      if (!std::holds_alternative<Unauthorized>(outcome)) return base;
      save_session(app, std::nullopt);
    }
  }

  // exchange returns the former value, so a caller arriving during a running hand-off gets the
  // base at once and leaves the flags alone.
  if (sign_in_in_progress.exchange(true)) return base;
  HandoffOutcome outcome;
  {
    // Released before anything is reported, stored or exchanged, and also when the
    // hand-off ends by an exception, so that no later sign-in is locked out.
    struct Release {
      ~Release() { sign_in_in_progress.store(false); }
    } release;
    // It is cleared only after this call wins the flag, so a cancel left over from an earlier
    // sign-in cannot end this one.
    sign_in_cancel_requested.store(false);
    outcome = run_handoff(app, base, *key, pacing);
  }

  if (auto* error = std::get_if<HandoffError>(&outcome)) {
    // A cancel is told apart only by run_handoff's exact "cancelled" text.
    const bool cancelled = error->text == "cancelled";
    emit_login_phase(app, cancelled ? "cancelled" : "failed", std::move(error->text));
    return base;
  }
  auto* token = std::get_if<HandoffToken>(&outcome);
  // NoHandoff reaches here and returns the base without any event.
  if (token == nullptr) return base;
  // The token is stored before the exchange, so it stays stored even if the exchange then fails.
  save_session(app, token->token);
  emit_login_phase(app, "done", std::nullopt);
  auto exchanged = exchange_launcher_session(base, *key, token->token);
  if (auto* url = std::get_if<LauncherUrl>(&exchanged)) return url->url;
  return base;
}

}  // namespace morvane
