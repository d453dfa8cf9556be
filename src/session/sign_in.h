#pragma once
// The account sign-in: the address at which the dashboard window opens. With a stored or
// new session exchanged it is the server's launcher sign-in URL, otherwise the server's
// plain base URL; the flow itself never fails. It blocks for as long as the user takes in
// the browser, so it runs on a task thread, never on the main thread.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"

namespace morvane {

inline constexpr const char* kLoginEvent = "desktop-login";

// How the hand-off's poll cycle waits; tests shorten or replace it.
struct PollPacing {
  std::chrono::milliseconds interval{1500};
  // Sleeps for the interval; empty means std::this_thread::sleep_for.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// fresh = true skips the stored session (without deleting it).
std::string sign_in(App& app, const std::string& endpoint, bool fresh,
                    const PollPacing& pacing = {});

// Sends "desktop-login" {"error": error or null, "phase": phase} to every webview.
void emit_login_phase(App& app, std::string_view phase, std::optional<std::string> error);

// The endpoint without any trailing "/".
std::string base_url_of(std::string_view endpoint);

}  // namespace morvane
