#pragma once
// The launcher's web views: every window's view is made here.

#include <webkit2/webkit2.h>

namespace morvane {

// A view on the context with the content manager, driven by WebDriver when WebKitWebDriver
// started the launcher (every window alike, so that tests reach each). WebKit's
// construction of a view leaves a few objects of its own in a cycle once the view is
// destroyed: a sanitizer build leaves what the construction allocates out of its leak check,
// so that the check need not ignore WebKit or JavaScriptCore as whole libraries.
WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* manager);

}  // namespace morvane
