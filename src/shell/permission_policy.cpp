#include "shell/permission_policy.h"

namespace morvane {
namespace {

// Without a handler WebKit grants pointer lock by itself: a click was enough to take the
// pointer away from the desktop.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

void refuse_permission_requests(WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

}  // namespace morvane
