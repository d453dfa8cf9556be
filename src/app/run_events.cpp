#include "app/run_events.h"

#include "app/exit_step.h"
#include "app/main_window.h"
#include "app/tray_handlers.h"

namespace morvane {

void on_window_event(App& app, const std::string& label, WindowEvent& event) {
  if (event.kind != WindowEvent::Kind::CloseRequested || label != kMainWindowLabel) return;
  event.prevent_close = true;
  // Hidden with no tray icon to bring it back, the window would leave no way to quit.
  if (!app.tray_shown()) {
    quit_launcher(app);
    return;
  }
  (void)app.hide_window(label);
}

void on_run_event(App& app, RunEvent& event) {
  switch (event.kind) {
    case RunEvent::Kind::ExitRequested:
      // The shell's own request once the last window has gone carries no code: the
      // launcher stays in the tray. Its own exits always carry one.
      if (!event.exit_code) event.prevent_exit = true;
      break;
    case RunEvent::Kind::Exit:
      run_exit_step(app);
      break;
    case RunEvent::Kind::Ready:
      break;
  }
}

}  // namespace morvane
