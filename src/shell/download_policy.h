#pragma once
// Downloads, in every window: one that the user started asks where to save it, in the
// desktop's save dialog, which asks before it replaces a file, once per input of the user;
// any other is cancelled before it writes anything. Nothing is saved anywhere the user
// did not choose.

#include <webkit2/webkit2.h>

namespace morvane {

// Handles every download of the context's webviews from now on.
void guard_downloads(WebKitWebContext* context);

}  // namespace morvane
