#pragma once
// The launcher's handlers of window events and run events. The main window lives in the
// tray: closing it only hides it, and the shell's own exit request (no exit code, sent
// when the last window has gone) is refused. While the desktop shows no tray icon,
// closing the main window quits as the tray's quit item does.

#include <string>

#include "app/shell.h"

namespace morvane {

void on_window_event(App& app, const std::string& label, WindowEvent& event);
void on_run_event(App& app, RunEvent& event);

}  // namespace morvane
