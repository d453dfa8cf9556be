#pragma once
// The tray icons of the launcher, by id. Each icon is a StatusNotifierItem of our own while
// a StatusNotifierWatcher runs on the session bus, else a GtkStatusIcon: the watcher's name
// is watched, so an icon moves to a watcher that appears later (a panel that starts after
// the launcher) and back to the fallback when it goes. Without a session bus the launcher
// runs with no visible tray. When the desktop shows none of the icons, the launcher says so
// once on standard error. GTK thread only.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "shell/gobject_ptr.h"

namespace morvane {

class SniTray;
class StatusIconTray;

class TrayService {
 public:
  enum class Kind { StatusNotifierItem, StatusIcon, None };

  // `app_id` names the icons on the bus; `icon` (may be null) is what they show. `settle`:
  // how long the desktop has to show an icon before the launcher says that it cannot.
  TrayService(std::string app_id, GdkPixbuf* icon,
              std::chrono::milliseconds settle = std::chrono::seconds(3));
  ~TrayService();
  TrayService(const TrayService&) = delete;
  TrayService& operator=(const TrayService&) = delete;

  Result<void> create(const TrayIconDesc& desc);
  bool exists(const std::string& id) const;
  Result<void> set_menu(const std::string& id, const TrayMenu& menu);
  std::optional<Kind> kind(const std::string& id) const;
  // Whether the desktop shows one of the icons: a StatusNotifierWatcher has taken its item,
  // or a system tray has embedded its fallback.
  bool shown() const;

 private:
  struct Entry {
    TrayIconDesc desc;  // with the current menu
    int serial = 0;
    std::unique_ptr<SniTray> item;             // once a watcher has been seen
    std::unique_ptr<StatusIconTray> fallback;  // while no watcher runs
  };

  // The icon's backend for the watcher's presence; an error when the item cannot be made.
  Result<void> place(Entry& entry);
  void watcher_changed(bool present);
  // Says once on standard error that no icon is shown, when none is after `settle_`.
  void check_shown_later();

  std::string app_id_;
  GObjectPtr<GdkPixbuf> icon_;
  std::chrono::milliseconds settle_;
  std::map<std::string, Entry> trays_;
  int created_ = 0;
  GObjectPtr<GDBusConnection> bus_;  // null until an icon is made, or without a bus
  guint watch_id_ = 0;
  bool watcher_present_ = false;
  guint settle_source_ = 0;
  bool said_not_shown_ = false;
};

}  // namespace morvane
