#pragma once
// The tray icons of the launcher, by id. Each icon is a StatusNotifierItem of our own when
// a StatusNotifierWatcher runs on the session bus, else a GtkStatusIcon; without a session
// bus the launcher runs with no visible tray and says so on standard error. GTK thread only.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/app.h"
#include "shell/gobject_ptr.h"
#include "shell/tray_backend.h"

namespace morvane {

class TrayService {
 public:
  enum class Kind { StatusNotifierItem, StatusIcon, None };

  // `app_id` names the icons on the bus; `icon` (may be null) is what they show.
  TrayService(std::string app_id, GdkPixbuf* icon);
  ~TrayService();

  Result<void> create(const TrayIconDesc& desc);
  bool exists(const std::string& id) const;
  Result<void> set_menu(const std::string& id, const TrayMenu& menu);
  std::optional<Kind> kind(const std::string& id) const;

 private:
  struct Entry {
    Kind kind;
    std::unique_ptr<TrayBackend> backend;  // null for Kind::None
  };
  std::string app_id_;
  GObjectPtr<GdkPixbuf> icon_;
  std::map<std::string, Entry> trays_;
  int created_ = 0;
};

}  // namespace morvane
