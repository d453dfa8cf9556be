#pragma once
// A webview whose web process ended (it crashed, ran out of memory or was killed) shows a
// frozen blank where its page was, and nothing of it answers any more. The page comes
// back: at once when the view reloads by itself (a few times in a row at most, so that a
// page that ends its process again at once is not reloaded for ever), and otherwise, or
// after those, when the user brings its window forward.

#include <webkit2/webkit2.h>

#include <string>

namespace morvane {

struct ProcessRecovery {
  // Reload as soon as the process has ended; otherwise only when the window is brought
  // forward.
  bool reload_at_once = false;
  // The address to load again; empty: the page the view showed, reloaded.
  std::string page_url;
};

// From now on, recovers the webview's page whenever its web process ends.
void recover_web_process(WebKitWebView* view, ProcessRecovery recovery);

// The view's window is brought forward: its page is loaded again if its web process has
// ended and nothing has loaded since. Gives the view a new series of quick reloads.
void reload_if_ended(WebKitWebView* view);

}  // namespace morvane
