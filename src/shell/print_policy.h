#pragma once
// Printing from a page (window.print): the print dialog, which is modal, shows only for a
// print that the user has just asked for, once per input of theirs. A print from a timer
// or a loop does nothing, so a page cannot hold the launcher's windows behind the dialog.

#include <webkit2/webkit2.h>

namespace morvane {

// Watches the webview's prints for as long as it lives.
void guard_printing(WebKitWebView* view);

}  // namespace morvane
