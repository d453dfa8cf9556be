#include "shell/print_policy.h"

#include <chrono>

#include "shell/user_input.h"
#include "util/guarded.h"

namespace morvane {
namespace {

// How long after the user's input a print still counts as theirs: a print button's own
// handler, also one that first fetches what it prints, but not a timer long after a click.
constexpr std::chrono::seconds kPrintAfterInput{5};

gboolean on_print(WebKitWebView* view, WebKitPrintOperation*, gpointer) {
  // FALSE lets WebKit show its print dialog; a fault prints nothing.
  const bool asked = run_guarded_or("the print policy", false, [&] {
    return gesture_of(view).spend_if_recent(kPrintAfterInput);
  });
  return asked ? FALSE : TRUE;
}

}  // namespace

void guard_printing(WebKitWebView* view) {
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
}

}  // namespace morvane
