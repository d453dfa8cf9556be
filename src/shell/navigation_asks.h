#pragma once
// The user's asks in each webview (see app/user_asks.h): started by the window policy and
// by the context menu's download items, taken by the download policy, and ended as the
// webview's navigations end.

#include <webkit2/webkit2.h>

#include "app/user_asks.h"

namespace morvane {

// Ends the webview's asks as its pages commit and its navigations fail, for as long as the
// webview lives.
void track_user_asks(WebKitWebView* view);

// The webview's asks, owned by the webview; on the GTK thread only.
UserAsks& asks_of(WebKitWebView* view);

}  // namespace morvane
