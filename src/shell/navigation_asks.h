#pragma once
// The user's asks in each webview (see app/user_asks.h): started by the window policy and
// by the context menu's download items, taken by the download policy, and each followed
// through its load (the page's or a frame's) until that load ends.

#include <webkit2/webkit2.h>

#include "app/user_asks.h"

namespace morvane {

// Follows the loads of the webview's asks and ends the asks as their loads end and as new
// pages commit, for as long as the webview lives.
void track_user_asks(WebKitWebView* view);

// The webview's asks, owned by the webview; on the GTK thread only.
UserAsks& asks_of(WebKitWebView* view);

}  // namespace morvane
