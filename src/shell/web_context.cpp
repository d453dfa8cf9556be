/*
 * Builds a WebKitWebContext on a website-data manager rooted at the launcher's data and cache
 * directories. The hooks are moved to the heap and attached as object data, so they are deleted
 * when the context is finalized. The page-scheme filter and the automation handlers capture that
 * same pointer, which stays valid for as long as the context lives. Automation is allowed only
 * when WEBKIT_INSPECTOR_SERVER is non-empty.
 */
#include "shell/web_context.h"

#include <string>

#include "config/app_config.h"
#include "platform/dirs.h"
#include "platform/env.h"
#include "shell/download_policy.h"
#include "shell/page_scheme.h"

namespace morvane {
namespace {

// Names the session with the package description and the app's version; a version of 1.4.2 is
// passed as three guint64 values.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kPackageDescription).c_str());
  webkit_application_info_set_version(info, static_cast<guint64>(kAppSemanticVersion.major),
                                      static_cast<guint64>(kAppSemanticVersion.minor),
                                      static_cast<guint64>(kAppSemanticVersion.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session drives the real main window rather than a browser window of its own.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer hooks) -> WebKitWebView* {
                     return static_cast<WebContextHooks*>(hooks)->automation_view();
                   }),
                   data);
}

WebKitWebsiteDataManager* create_data_manager() {
  auto data_dir = webview_data_dir();
  auto cache_dir = webview_cache_dir();
  // If either directory is unknown, the manager is made with no base directories set.
  if (!data_dir || !cache_dir) return webkit_website_data_manager_new(nullptr);
  return webkit_website_data_manager_new("base-data-directory", data_dir->c_str(),
                                         "base-cache-directory", cache_dir->c_str(), nullptr);
}

}  // namespace

bool automation_requested() {
  auto server = env_var("WEBKIT_INSPECTOR_SERVER");
  // An empty value counts as unset.
  return server && !server->empty();
}

WebKitWebContext* create_web_context(WebContextHooks hooks) {
  WebKitWebsiteDataManager* manager = create_data_manager();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to the manager, so this function's reference is dropped.
  g_object_unref(manager);
  auto* kept = new WebContextHooks(std::move(hooks));
  g_object_set_data_full(
      G_OBJECT(context), "morvane-hooks", kept,
      +[](gpointer data) { delete static_cast<WebContextHooks*>(data); });
  register_page_scheme(context, [kept](WebKitWebView* view) { return kept->may_load_page(view); });
  guard_downloads(context);
  if (automation_requested()) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    // `kept` is passed as the signal data, so the session's create-web-view handler reaches
    // automation_view through it.
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), kept);
  }
  return context;
}

}  // namespace morvane
