#include "shell/download_policy.h"

#include <gtk/gtk.h>

#include "shell/gobject_ptr.h"
#include "shell/navigation_asks.h"
#include "util/guarded.h"

namespace morvane {
namespace {

// The user's answer: the file they chose, or a cancelled download.
void on_chosen(GtkNativeDialog* chooser, int response, gpointer data) {
  GObjectPtr<WebKitDownload> download(WEBKIT_DOWNLOAD(data));
  GObjectPtr<GtkFileChooserNative> owned(GTK_FILE_CHOOSER_NATIVE(chooser));
  GObjectPtr<GFile> file(response == GTK_RESPONSE_ACCEPT
                             ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser))
                             : nullptr);
  if (file == nullptr) {
    webkit_download_cancel(download.get());
    return;
  }
  // The dialog has asked before a file is replaced.
  webkit_download_set_allow_overwrite(download.get(), TRUE);
  GCharPtr uri(g_file_get_uri(file.get()));
  webkit_download_set_destination(download.get(), uri.get());
}

// Asks where to save the download, beside the window that started it; the download
// waits for the answer.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  GtkWidget* toplevel = view != nullptr ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Save File", GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
      GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser),
                                      folder != nullptr ? folder : g_get_home_dir());
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested_name);
  g_signal_connect(chooser, "response", G_CALLBACK(on_chosen), g_object_ref(download));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  // The user asks for a download by a navigation they started or by a download item of
  // the context menu, with an input that has bought nothing else: one input, one save
  // dialog. A fault counts as a download nobody asked for.
  bool asked = view != nullptr && uri != nullptr &&
               run_guarded_or("the download policy", false,
                              [&] { return asks_of(view).take_download(uri); });
  if (!asked) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

}  // namespace

void guard_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace morvane
