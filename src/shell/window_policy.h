#pragma once
// What a window's webview may load: every navigation is put before the window's judge
// before anything loads. A request for a new window is put before the judge too, but
// loads nothing, in the window or elsewhere (the launcher makes no browser windows of its
// own, and loading it in the window would free a sandboxed frame's pop-up of its sandbox).
// A navigation that the judge lets go on and the user started is the user's ask (see
// shell/navigation_asks.h), so that a download it turns into asks where to save, and a
// redirect of it is judged as the user's.

#include <webkit2/webkit2.h>

#include <functional>

#include "app/app.h"

namespace morvane {

struct WindowPolicy {
  // Judges a navigation of the page, or the address of a new-window request (target
  // "_blank", window.open), before it loads; true lets a navigation go on.
  std::function<bool(const NavigationRequest&)> may_navigate;
};

// Applies the policy to the webview for as long as the webview lives.
void apply_window_policy(WebKitWebView* view, WindowPolicy policy);

}  // namespace morvane
