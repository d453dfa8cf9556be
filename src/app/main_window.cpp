#include "app/main_window.h"

namespace morvane {

void show_main_window(App& app) {
  if (!app.window_exists(kMainWindowLabel)) return;
  (void)app.unminimize_window(kMainWindowLabel);
  (void)app.show_window(kMainWindowLabel);
  (void)app.focus_window(kMainWindowLabel);
}

}  // namespace morvane
