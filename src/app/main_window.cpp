/*
 * Brings the control panel window forward, both on request and when a later launch of the launcher
 * hands over.
 */
#include "app/main_window.h"

namespace morvane {

void show_main_window(App& app) {
  if (!app.window_exists(kMainWindowLabel)) return;
  (void)app.unminimize_window(kMainWindowLabel);
  (void)app.show_window(kMainWindowLabel);
  (void)app.focus_window(kMainWindowLabel);
}

void on_second_instance(App& app, const std::vector<std::string>&, const std::string&) {
  show_main_window(app);
}

}  // namespace morvane
