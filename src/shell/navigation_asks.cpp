#include "shell/navigation_asks.h"

#include "shell/object_data.h"
#include "util/guarded.h"

namespace morvane {
namespace {

constexpr const char* kAsksKey = "morvane-user-asks";

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) asks_of(view).page_committed();
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  // A navigation that turns into a download fails as it does, sometimes before the
  // download starts: its ask is the download's.
  const bool became_download = g_error_matches(
      error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  if (!became_download && uri != nullptr) {
    run_guarded("the failed navigation", [&] { asks_of(view).failed(uri); });
  }
  return FALSE;
}

}  // namespace

void track_user_asks(WebKitWebView* view) {
  (void)asks_of(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
}

UserAsks& asks_of(WebKitWebView* view) { return object_data<UserAsks>(view, kAsksKey); }

}  // namespace morvane
