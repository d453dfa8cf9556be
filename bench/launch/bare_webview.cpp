// The baseline of the launch benchmark: a bare WebKitGTK window of the main window's size
// showing the same embedded page from the same scheme, and nothing else (no bridge, no
// tray, no single-instance guard, no IPC thread, WebKit's default context).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "config/app_config.h"
#include "shell/page_scheme.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_get_default();
  // The launcher's own page handler, so both serve the page alike; every webview may load.
  morvane::register_page_scheme(context, [](WebKitWebView*) { return true; });

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), morvane::kMainWindow.width,
                              morvane::kMainWindow.height);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), std::string(morvane::kMainPageUrl).c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
