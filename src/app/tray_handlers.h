#pragma once
// What the tray's menu items and pointer events do. Both handlers run on the main thread
// and return at once: operations run as tasks.

#include <string>

#include "app/app.h"

namespace morvane {

// "panel", "dashboard", "start", "stop", "settings", "cloud" and "quit", compared exactly,
// each with the source "tray"; any other id does nothing.
void on_tray_menu_event(App& app, const std::string& item_id);

// The tray's quit item: the "quit" operation, or an exit request at once when there is no
// installed server or another operation runs.
void quit_launcher(App& app);

// A left-button release brings the main window forward; every other event is left to the
// shell (a right-button release opens the menu).
void on_tray_icon_event(App& app, const TrayIconEvent& event);

}  // namespace morvane
