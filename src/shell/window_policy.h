#pragma once
// What a window's webview may load: every navigation, a request for a new window
// included, is put before the window's judge before anything loads, and a new window
// that the judge allows loads in the window itself or nowhere (the launcher makes no
// browser windows of its own).

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "app/app.h"

namespace morvane {

struct WindowPolicy {
  // Judges a navigation of the page, or the address of a new-window request (target
  // "_blank", window.open), before it loads; true lets it go on.
  std::function<bool(const NavigationRequest&)> may_navigate;
  // New-window requests that the judge allows load in the window itself; otherwise
  // nothing opens.
  bool new_windows_in_place = false;
};

// Applies the policy to the webview for as long as the webview lives.
void apply_window_policy(WebKitWebView* view, WindowPolicy policy);

// Whether the user started (with a click or a key) a navigation to `uri` that the policy
// of this webview let go on, or asked for it as `note_user_navigation` records; each such
// ask answers true once. A download is the user's ask when this answers true for its
// address.
bool take_user_navigation(WebKitWebView* view, const std::string& uri);

// Records an ask of the user's for `uri` that no navigation of the page carries (a download
// item picked in the context menu), as a navigation the user started.
void note_user_navigation(WebKitWebView* view, const std::string& uri);

}  // namespace morvane
