#include "app/tray_handlers.h"

#include "app/main_window.h"
#include "commands/cloud_link.h"
#include "commands/lifecycle_trigger.h"
#include "dashboard/dashboard_command.h"
#include "server/deployment.h"
#include "server/home.h"

namespace morvane {
namespace {

constexpr const char* kSource = "tray";

void hide_every_window(App& app) {
  for (const std::string& label : app.window_labels()) (void)app.hide_window(label);
}

}  // namespace

// Without an installed server, or while another operation runs, the launcher ends at once
// (the exit step then ends a running mvctl and stops the server); otherwise the "quit"
// operation stops the server and ends the launcher itself.
void quit_launcher(App& app) {
  if (!read_deployment_file(desktop_instance_dir())) {
    app.request_exit(0);
    return;
  }
  if (trigger_action(app, "quit", kSource)) {
    hide_every_window(app);
  } else {
    app.request_exit(0);
  }
}

void on_tray_menu_event(App& app, const std::string& item_id) {
  if (item_id == "panel") {
    show_main_window(app);
  } else if (item_id == "dashboard") {
    app.spawn([&app] { tray_open_dashboard(app); });
  } else if (item_id == "start") {
    (void)trigger_action(app, "start", kSource);
    show_main_window(app);
  } else if (item_id == "stop") {
    (void)trigger_action(app, "stop", kSource);
  } else if (item_id == "settings") {
    show_main_window(app);
    (void)app.emit_to(kMainWindowLabel, "open-settings", nullptr);
  } else if (item_id == "cloud") {
    (void)open_cloud_link(app, std::string(kSource));
  } else if (item_id == "quit") {
    quit_launcher(app);
  }
}

void on_tray_icon_event(App& app, const TrayIconEvent& event) {
  if (event.kind == TrayIconEvent::Kind::Click && event.button == MouseButton::Left &&
      event.state == ButtonState::Up) {
    show_main_window(app);
  }
}

}  // namespace morvane
