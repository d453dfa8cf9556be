/*
 * Opens the dashboard window for the panel and the tray. After the install check and a tracking
 * event, it brings an existing window forward. Otherwise it spawns a task that creates the window,
 * unless a sign-in is running. The tray falls back to the main window when this fails.
 */
#include "dashboard/dashboard_command.h"

#include "app/main_window.h"
#include "dashboard/dashboard_window.h"
#include "server/deployment.h"
#include "session/sign_in_flags.h"
#include "telemetry/telemetry.h"

namespace morvane {

Result<void> show_dashboard(App& app, std::optional<std::string> source) {
  auto endpoint = require_installed();
  if (!endpoint) return fail(endpoint.error());
  track(app, open_dashboard_event(std::move(source)));

  if (app.window_exists(kDashboardLabel)) {
    (void)app.unminimize_window(kDashboardLabel);
    if (auto shown = app.show_window(kDashboardLabel); !shown) return shown;
    return app.focus_window(kDashboardLabel);
  }
  if (sign_in_in_progress.load()) return {};
  app.spawn([&app, endpoint = std::move(*endpoint)] { open_dashboard_window(app, endpoint); });
  return {};
}

void tray_open_dashboard(App& app) {
  if (!show_dashboard(app, "tray")) show_main_window(app);
}

Result<IpcValue> open_dashboard(App& app, std::optional<std::string> source) {
  if (auto shown = show_dashboard(app, std::move(source)); !shown) return fail(shown.error());
  return IpcValue(nullptr);
}

}  // namespace morvane
