#include "shell/web_process_recovery.h"

#include <chrono>
#include <cstdio>

#include "util/quick_retries.h"

namespace morvane {
namespace {

constexpr const char* kRecoveryKey = "morvane-process-recovery";
// Three reloads within a minute: a page that ends its process again at once then waits
// for the user.
constexpr std::size_t kQuickReloads = 3;
constexpr auto kQuickSpan = std::chrono::seconds(60);

struct Recovering {
  ProcessRecovery recovery;
  QuickRetries quick{kQuickReloads, kQuickSpan};
  // The process ended and nothing has loaded since.
  bool ended = false;
};

Recovering* recovering(WebKitWebView* view) {
  return static_cast<Recovering*>(g_object_get_data(G_OBJECT(view), kRecoveryKey));
}

void load_again(WebKitWebView* view, Recovering& kept) {
  kept.ended = false;
  if (kept.recovery.page_url.empty()) {
    webkit_web_view_reload(view);
  } else {
    webkit_web_view_load_uri(view, kept.recovery.page_url.c_str());
  }
}

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it ran out of memory";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "it was ended";
  }
  return "it ended";
}

// Every reason counts: the launcher never ends a page's process on purpose, and a blank
// window is never what the user wants.
void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& kept = *static_cast<Recovering*>(data);
  kept.ended = true;
  bool at_once = kept.recovery.reload_at_once && kept.quick.take(QuickRetries::Clock::now());
  std::fprintf(stderr, "a window's page stopped (%s): %s\n", reason_text(reason),
               at_once ? "loading it again" : "it comes back when the window is brought forward");
  if (!at_once) return;
  // Loaded again once WebKit has finished with the ended process.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer view) -> gboolean {
        Recovering* kept = recovering(WEBKIT_WEB_VIEW(view));
        if (kept != nullptr && kept->ended) load_again(WEBKIT_WEB_VIEW(view), *kept);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(view), g_object_unref);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Something loads in a new process (a navigation of the window's own): nothing to recover.
  if (event == WEBKIT_LOAD_STARTED) static_cast<Recovering*>(data)->ended = false;
}

}  // namespace

void recover_web_process(WebKitWebView* view, ProcessRecovery recovery) {
  auto* kept = new Recovering{std::move(recovery)};
  g_object_set_data_full(
      G_OBJECT(view), kRecoveryKey, kept,
      +[](gpointer data) { delete static_cast<Recovering*>(data); });
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), kept);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), kept);
}

void reload_if_ended(WebKitWebView* view) {
  Recovering* kept = recovering(view);
  if (kept == nullptr) return;
  kept->quick.reset();
  if (kept->ended) load_again(view, *kept);
}

}  // namespace morvane
