#include "shell/menu_downloads.h"

#include <string>

#include "shell/gobject_ptr.h"
#include "shell/navigation_asks.h"
#include "util/guarded.h"

namespace morvane {
namespace {

// One download item of an open menu: the webview it belongs to and the address it saves.
struct Offer {
  GWeakPtr<WebKitWebView> view;
  std::string uri;
};

// The address that a download item saves, or "" for any other item.
std::string saved_by(WebKitContextMenuItem* item, WebKitHitTestResult* hit) {
  const char* uri = nullptr;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      uri = webkit_hit_test_result_get_link_uri(hit);
      break;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      uri = webkit_hit_test_result_get_image_uri(hit);
      break;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
      uri = webkit_hit_test_result_get_media_uri(hit);
      break;
    default:
      break;
  }
  return uri != nullptr ? uri : "";
}

// The user picked the item: its download, which starts right after, is theirs, however
// long the menu was open.
void on_picked(GSimpleAction*, GVariant*, gpointer data) {
  auto* offer = static_cast<Offer*>(data);
  const auto view = offer->view.get();
  if (view == nullptr) return;
  run_guarded("the menu's download item", [&] { asks_of(view.get()).picked(offer->uri); });
}

// The menu is about to open: each download item will tell when it is picked. WebKit connects
// its own handler that starts the download after this one, so the pick is known first.
gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer) {
  run_guarded("the context menu", [&] {
    for (GList* it = webkit_context_menu_get_items(menu); it != nullptr; it = it->next) {
      auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
      GAction* action = webkit_context_menu_item_get_gaction(item);
      std::string uri = saved_by(item, hit);
      if (uri.empty() || !G_IS_SIMPLE_ACTION(action)) continue;
      g_signal_connect_data(
          action, "activate", G_CALLBACK(on_picked), new Offer{GWeakPtr(view), std::move(uri)},
          +[](gpointer data, GClosure*) { delete static_cast<Offer*>(data); }, GConnectFlags(0));
    }
  });
  return FALSE;
}

}  // namespace

void watch_menu_downloads(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace morvane
