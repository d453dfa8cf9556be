#pragma once
// The user's gesture in each webview (see app/user_gesture.h), made only by the real input
// that GTK delivers to the webview, as app/input_tracker.h judges it. A page's script, its
// synthetic clicks and WebDriver's commands make none. A new page that commits in the
// webview ends the gesture.

#include <webkit2/webkit2.h>

#include "app/user_gesture.h"

namespace morvane {

// Starts watching the webview's input, for as long as the webview lives.
void track_user_input(WebKitWebView* view);

// The webview's gesture, owned by the webview; on the GTK thread only.
UserGesture& gesture_of(WebKitWebView* view);

}  // namespace morvane
