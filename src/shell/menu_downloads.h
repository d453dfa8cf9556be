#pragma once
// The download items of a webview's context menu (a linked file, an image, a video or an
// audio file) start downloads that no navigation of the page carries. Picking one is the
// user's own ask for that address, by itself (opening the menu is none), so its download
// goes on to the save dialog. It gives the page no gesture.

#include <webkit2/webkit2.h>

namespace morvane {

// From now on, makes each download item that the user picks in the webview's context
// menu an ask of the webview (see shell/navigation_asks.h).
void watch_menu_downloads(WebKitWebView* view);

}  // namespace morvane
