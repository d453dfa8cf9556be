#include "shell/exit_signals.h"

#include <glib-unix.h>
#include <signal.h>

namespace morvane {

ExitSignals::ExitSignals(App& app) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    sources_.push_back(g_unix_signal_add(
        signal,
        +[](gpointer data) -> gboolean {
          static_cast<App*>(data)->request_exit(0);
          // Kept: without a source the signal would have its default action again.
          return G_SOURCE_CONTINUE;
        },
        &app));
  }
}

ExitSignals::~ExitSignals() {
  for (guint source : sources_) g_source_remove(source);
}

}  // namespace morvane
