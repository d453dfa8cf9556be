#pragma once
// One tray icon as the desktop shows it: a StatusNotifierItem, a GtkStatusIcon, or
// nothing at all when there is no session bus.

#include "app/app.h"

namespace morvane {

class TrayBackend {
 public:
  virtual ~TrayBackend() = default;
  virtual void set_menu(const TrayMenu& menu) = 0;
};

// Menu texts as GTK and dbusmenu read them: "_" marks a mnemonic there, not here.
std::string escape_mnemonic(const std::string& text);

}  // namespace morvane
