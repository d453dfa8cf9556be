#pragma once
// A StatusNotifierItem of our own on the session bus, with its menu served by
// libdbusmenu-glib. The host calls Activate on a left click and ContextMenu on a right
// one (when it does not open the exported menu itself), so the two are told apart.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <memory>
#include <string>

#include "app/app.h"
#include "shell/gobject_ptr.h"
#include "shell/tray_menu_text.h"

namespace morvane {

// The well-known bus name of the desktop's StatusNotifierWatcher.
inline constexpr const char* kStatusNotifierWatcher = "org.kde.StatusNotifierWatcher";

// True when a StatusNotifierWatcher owns its name on the bus.
bool status_notifier_watcher_present(GDBusConnection* bus);

class SniTray {
 public:
  // `serial` numbers the icons of this process (1, 2, ...); the first one answers on the
  // usual object path. `icon` may be null.
  static Result<std::unique_ptr<SniTray>> create(GDBusConnection* bus, const std::string& app_id,
                                                 int serial, const TrayIconDesc& desc,
                                                 GdkPixbuf* icon);
  ~SniTray();

  void set_menu(const TrayMenu& menu);
  // Whether a StatusNotifierWatcher has taken the item (it answered the registration) and
  // has not gone since.
  bool registered() const { return registered_; }

 private:
  SniTray() = default;
  static void on_method(GDBusConnection*, const char* sender, const char* path,
                        const char* interface, const char* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection*, const char* sender, const char* path,
                               const char* interface, const char* property, GError** error,
                               gpointer self);
  void register_with_watcher();

  GObjectPtr<GDBusConnection> bus_;
  std::string app_id_;
  std::string title_;
  std::string tooltip_;
  bool item_is_menu_ = false;
  std::function<void(const std::string&)> on_menu_;
  std::function<void(const TrayIconEvent&)> on_icon_;
  GVariant* pixmaps_ = nullptr;  // a(iiay), owned
  std::string bus_name_;
  std::string object_path_;
  std::string menu_path_;
  guint object_id_ = 0;
  guint owner_id_ = 0;
  guint watch_id_ = 0;
  bool name_owned_ = false;
  bool watcher_present_ = false;
  bool registered_ = false;
  // Cancels a registration still waiting for its answer when the item goes.
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<DbusmenuServer> menu_server_;
};

}  // namespace morvane
