#pragma once
// The app's own scheme: serves the control panel from the embedded table, with the
// Content-Type and the page's Content-Security-Policy in the response headers. Only the
// main webview is answered; other webviews get an error.

#include <webkit2/webkit2.h>

#include <functional>

namespace morvane {

// Registers the scheme on `context` as secure and CORS-enabled. `may_load` tells whether
// a request of that webview is answered.
void register_page_scheme(WebKitWebContext* context, std::function<bool(WebKitWebView*)> may_load);

}  // namespace morvane
