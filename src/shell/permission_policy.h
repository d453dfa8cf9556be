#pragma once
// What a page may ask of the user's desktop beyond its window: pointer lock, camera,
// microphone and screen capture, media keys, location, notifications, clipboard reads,
// the list of devices, storage access. The launcher's windows have no use for any of
// them, so each request is refused at once, without a question to the user; a page that
// asks again on every key gets the same answer each time. Full screen is no such request
// (WebKit asks through "enter-fullscreen": only on a click, and Escape leaves it).

#include <webkit2/webkit2.h>

namespace morvane {

// From now on, refuses every permission request of the webview's pages.
void refuse_permission_requests(WebKitWebView* view);

}  // namespace morvane
