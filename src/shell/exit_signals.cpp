#include "shell/exit_signals.h"

#include <glib-unix.h>
#include <signal.h>

namespace morvane {

void end_on_exit_signals(App& app) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal,
        +[](gpointer data) -> gboolean {
          static_cast<App*>(data)->request_exit(0);
          // Kept: removing the source would give the signal its default action again.
          return G_SOURCE_CONTINUE;
        },
        &app);
  }
}

}  // namespace morvane
