// The baseline of the launch benchmark: a bare WebKitGTK window of the main window's size
// showing the same embedded page from the same scheme, and nothing else (no bridge, no
// tray, no single-instance guard, no IPC thread, WebKit's default context). A stand-in for
// the bridge inside the page answers at once (a server that is not installed, no other
// data), so the page shows its main view and then rests like a static page. Closing the
// window hides it, as a tray program does.
//
// With --poll-ms N the page also asks the program for a fixed status record every N ms
// through a script message with reply, and the program answers at once: the floor of
// what the control panel's status poll costs, with nothing else of the launcher.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "config/app_config.h"
#include "shell/page_scheme.h"

namespace {

constexpr const char* kBridgeStandIn = R"js((() => {
  const replies = {
    status: { phase: "not_installed", version: null, endpoint: null,
              instance_dir: "/home/user/.local/share/Morvane/instances/desktop",
              last_error: null, app_version: "0.1.0-beta.2" },
    list_instances: [],
  };
  Object.defineProperty(window, "__MORVANE_IPC__", { value: Object.freeze({
    invoke: (cmd) => Promise.resolve(cmd in replies ? replies[cmd] : null),
    listen: () => Promise.resolve(() => {}),
  }) });
})();)js";

void add_script(WebKitUserContentManager* manager, const std::string& source,
                WebKitUserScriptInjectionTime when) {
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

constexpr const char* kStatus =
    R"({"ok":{"phase":"not_installed","version":null,"endpoint":null,)"
    R"("instance_dir":"/home/user/.local/share/Morvane/instances/desktop",)"
    R"("last_error":null,"app_version":"0.1.0-beta.2"}})";

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                gpointer) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), kStatus);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int poll_ms = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--poll-ms") poll_ms = std::atoi(argv[i + 1]);
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  // The launcher's own page handler, so both serve the page alike; every webview may load.
  morvane::register_page_scheme(context, [](WebKitWebView*) { return true; });

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_script(manager, kBridgeStandIn, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  if (poll_ms > 0) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "poll",
                                                                           nullptr);
    g_signal_connect(manager, "script-message-with-reply-received::poll", G_CALLBACK(answer),
                     nullptr);
    std::string script =
        "setInterval(() => window.webkit.messageHandlers.poll"
        ".postMessage('status').then((text) => JSON.parse(text)), " +
        std::to_string(poll_ms) + ");";
    add_script(manager, script, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), morvane::kMainWindow.width,
                              morvane::kMainWindow.height);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), std::string(morvane::kMainPageUrl).c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
