#pragma once
// The download items of a webview's context menu (a linked file, an image, a video or an
// audio file) start downloads that no navigation of the page carries. Picking one is the
// user's own ask for that address: it counts as a navigation of the gesture that opened
// the menu, so its download goes on to the save dialog.

#include <webkit2/webkit2.h>

namespace morvane {

// From now on, records the address of each download item that the user picks in the
// webview's context menu with the webview's gesture.
void watch_menu_downloads(WebKitWebView* view);

}  // namespace morvane
