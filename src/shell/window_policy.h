#pragma once
// What a window's webview may load: every navigation is put before the window's judge
// before it goes on, and a request for a new window either loads in the window itself or
// opens nothing (the launcher makes no browser windows of its own).

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace morvane {

struct WindowPolicy {
  // Judges a navigation of the page before it goes on; true lets it go on.
  std::function<bool(const std::string& uri)> may_navigate;
  // New-window requests (target "_blank", window.open) load in the window itself;
  // otherwise nothing opens.
  bool new_windows_in_place = false;
};

// Applies the policy to the webview for as long as the webview lives.
void apply_window_policy(WebKitWebView* view, WindowPolicy policy);

}  // namespace morvane
