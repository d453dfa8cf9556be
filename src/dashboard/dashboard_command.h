#pragma once
// Opening the dashboard from the control panel (the open_dashboard command) and from the
// tray: an open dashboard window is brought forward, otherwise the window task starts.

#include <optional>
#include <string>

#include "app/app.h"
#include "commands/dispatcher.h"  // IpcValue
#include "util/result.h"

namespace morvane {

// "Morvane is not installed" without a deployment record (nothing else happens then).
// Otherwise reports "open_dashboard" (source "panel" when none is given), then brings an
// existing dashboard window forward (a show or focus failure is the result), does
// nothing while a sign-in hand-off runs, or spawns the window task. Never waits for it.
Result<void> show_dashboard(App& app, std::optional<std::string> source);

// The tray's dashboard item: the control panel comes forward when the dashboard cannot.
void tray_open_dashboard(App& app);

// The body of the open_dashboard command, its "source" argument read: null or the error.
Result<IpcValue> open_dashboard(App& app, std::optional<std::string> source);

}  // namespace morvane
