#include "app/setup.h"

#include "app/tray_handlers.h"
#include "app/tray_menu.h"
#include "commands/lifecycle_trigger.h"
#include "server/deployment.h"
#include "server/health_probe.h"
#include "server/home.h"
#include "server/lifecycle_ops.h"

namespace morvane {
namespace {

// An installed server that does not answer is started, as the user left it running.
void start_installed_server(App& app) {
  auto record = read_deployment(desktop_instance_dir());
  if (record && !probe_health(record->port)) (void)trigger_action(app, "start", "startup");
}

}  // namespace

Result<void> setup_app(App& app) {
  auto menu = build_tray_menu(app, {});
  if (!menu) return fail(menu.error());
  // The tray shows the application's own window icon; a build without one is broken.
  if (!app.has_default_window_icon()) return fail("bundle icon");
  TrayIconDesc tray;
  tray.id = kTrayId;
  tray.tooltip = kTrayTooltip;
  tray.menu = std::move(*menu);
  tray.menu_on_left_click = false;
  tray.on_menu = [&app](const std::string& item_id) { on_tray_menu_event(app, item_id); };
  tray.on_icon = [&app](const TrayIconEvent& event) { on_tray_icon_event(app, event); };
  if (auto created = app.create_tray(tray); !created) return created;

  start_installed_server(app);
  app.spawn([&app] { report_startup(app); });
  return {};
}

}  // namespace morvane
