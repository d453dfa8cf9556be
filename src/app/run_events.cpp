#include "app/run_events.h"

namespace morvane {

void on_window_event(App& app, const std::string& label, WindowEvent& event) {
  if (event.kind != WindowEvent::Kind::CloseRequested || label != "main") return;
  event.prevent_close = true;
  (void)app.hide_window(label);
}

void on_run_event(App&, RunEvent& event) {
  if (event.kind == RunEvent::Kind::ExitRequested && !event.exit_code) event.prevent_exit = true;
}

}  // namespace morvane
