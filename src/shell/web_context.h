#pragma once
// The launcher's WebKit context: a website-data manager of its own (so the control
// panel's local storage survives restarts, under the launcher's data directory), the
// app's page scheme, the downloads of every window, and WebDriver automation when
// WebKitWebDriver started the launcher.

#include <webkit2/webkit2.h>

#include <functional>

namespace morvane {

// True when WEBKIT_INSPECTOR_SERVER is set: WebKitWebDriver started this process.
bool automation_requested();

struct WebContextHooks {
  // Whether a page-scheme request of this webview is answered.
  std::function<bool(WebKitWebView*)> may_load_page;
  // The webview an automation session drives (the main one).
  std::function<WebKitWebView*()> automation_view;
};

// A new context; the hooks are kept for its whole life.
WebKitWebContext* create_web_context(WebContextHooks hooks);

}  // namespace morvane
