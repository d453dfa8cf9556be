#pragma once
// The fallback tray icon when no StatusNotifierWatcher runs: a GtkStatusIcon in the
// XEmbed system tray. It sees the raw button events, so left and right are told apart
// directly; the menu pops up on a right-button release.

#include <gtk/gtk.h>

#include <memory>

#include "app/app.h"
#include "shell/gobject_ptr.h"
#include "shell/tray_menu_text.h"

namespace morvane {

class StatusIconTray {
 public:
  StatusIconTray(const TrayIconDesc& desc, GdkPixbuf* icon);
  ~StatusIconTray();

  void set_menu(const TrayMenu& menu);
  GtkStatusIcon* status_icon() const { return icon_; }
  // Whether a system tray shows the icon.
  bool embedded() const;
  GtkMenu* menu() const { return menu_; }

 private:
  static gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer self);

  GtkStatusIcon* icon_ = nullptr;
  GtkMenu* menu_ = nullptr;  // owned through a sunk reference
  bool menu_on_left_click_ = false;
  std::function<void(const std::string&)> on_menu_;
  std::function<void(const TrayIconEvent&)> on_icon_;
};

}  // namespace morvane
