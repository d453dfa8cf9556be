#pragma once
// The dashboard window: the server's web dashboard in a launcher window of its own,
// opened at the address that the account sign-in gives, every navigation judged by the
// navigation guard. The page gets no IPC bridge: only a frozen description of the
// launcher.

#include <string>

#include "app/app.h"
#include "session/sign_in.h"
#include "util/result.h"
#include "util/url.h"

namespace morvane {

inline constexpr const char* kDashboardLabel = "dashboard";
inline constexpr const char* kDashboardTitle = "Morvane";

// What the dashboard page finds in window.__MORVANE_DESKTOP__.
struct DesktopInfo {
  std::string version;
};

// {"version":"..."}, compact.
std::string desktop_info_json(const DesktopInfo& info);

// The script run at every document start of the window's top frame: the frozen global,
// and new-tab links, links to other origins and window.open kept in the window, so that
// they reach the navigation guard.
std::string dashboard_init_script(const DesktopInfo& info);

// The window at url, guarded for the server at endpoint_text (endpoint_url is it parsed).
WebWindowDesc dashboard_window_spec(App& app, const std::string& endpoint_text,
                                    const Url& endpoint_url, const Url& url);

// The window task: signs in (stored session first), then builds the window at the URL
// obtained, or only brings forward a dashboard window that appeared meanwhile. Failures
// are one line on standard error: "failed to open the Morvane window: {}".
void open_dashboard_window(App& app, const std::string& endpoint, const PollPacing& pacing = {});

}  // namespace morvane
