#pragma once
// Printing from a page (window.print): the print dialog, which is modal for its window,
// shows only for a print that the user's input has just led to (see app/user_gesture.h),
// once per input, and as app/print_pacing.h paces a page's dialogs. A print from a timer or
// a loop does nothing, and neither does a page that prints again right after the user
// dismissed its dialog.

#include <webkit2/webkit2.h>

namespace morvane {

// Watches the webview's prints for as long as it lives.
void guard_printing(WebKitWebView* view);

}  // namespace morvane
