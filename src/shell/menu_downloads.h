#pragma once
// The download items of a webview's context menu (a linked file, an image, a video or an
// audio file) start downloads that no navigation of the page carries. Picking one is the
// user's own ask for that address, so such a download is let through to the save dialog.

#include <webkit2/webkit2.h>

#include <string>

namespace morvane {

// From now on, remembers the address of each download item that the user picks in the
// webview's context menu.
void watch_menu_downloads(WebKitWebView* view);

// Whether the user picked a download item for `uri` in this webview's context menu; each
// pick answers true once.
bool take_menu_download(WebKitWebView* view, const std::string& uri);

}  // namespace morvane
