#include "shell/main_thread.h"

#include <glib.h>

#include "shell/thread_hand_off.h"
#include "util/guarded.h"

namespace morvane {

void MainThread::post(std::function<void()> work) const {
  if (is_current()) {
    work();
    return;
  }
  // An idle source of the default context, never g_main_context_invoke: that one runs the
  // work on the calling thread when the loop is not running (as during the exit step).
  auto* job = new std::function<void()>(std::move(work));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      +[](gpointer data) -> gboolean {
        accept_hand_off(data);
        run_guarded("work on the GTK thread", *static_cast<std::function<void()>*>(data));
        return G_SOURCE_REMOVE;
      },
      job,
      +[](gpointer data) {
        accept_hand_off(data);
        delete static_cast<std::function<void()>*>(data);
      });
  announce_hand_off(job);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

}  // namespace morvane
