#include "shell/web_view.h"

#include "platform/sanitizer_build.h"
#include "shell/web_context.h"

#ifdef MORVANE_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace morvane {

WebKitWebView* new_web_view(WebKitWebContext* context, WebKitUserContentManager* manager) {
#ifdef MORVANE_LEAK_CHECKED
  // WebKit's own: no handler of ours runs while the view is constructed.
  __lsan::ScopedDisabler webkit_construction;
#endif
  return WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager,
                   "is-controlled-by-automation", automation_requested(), nullptr));
}

}  // namespace morvane
