#include "shell/print_policy.h"

#include "app/print_pacing.h"
#include "shell/gobject_ptr.h"
#include "shell/object_data.h"
#include "shell/user_input.h"
#include "util/guarded.h"

namespace morvane {
namespace {

constexpr const char* kPacingKey = "morvane-print-pacing";

PrintPacing& pacing_of(WebKitWebView* view) { return object_data<PrintPacing>(view, kPacingKey); }

// WebKit lets go of the print operation once its dialog is cancelled, or once what the
// user printed has been printed: the dialog is over for the page then.
void watch_until_over(WebKitWebView* view, WebKitPrintOperation* operation) {
  g_object_weak_ref(
      G_OBJECT(operation),
      +[](gpointer data, GObject*) {
        auto* watched = static_cast<GWeakPtr<WebKitWebView>*>(data);
        if (const auto view = watched->get()) pacing_of(view.get()).closed();
        delete watched;
      },
      new GWeakPtr(view));
}

gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
  // FALSE lets WebKit show its print dialog; a fault prints nothing.
  const bool show = run_guarded_or("the print policy", false, [&] {
    // The print spends the input that led to it, also when it is held back, so that the end
    // of a wait brings up no dialog for a click the page has had already.
    if (!gesture_of(view).spend()) return false;
    PrintPacing& pacing = pacing_of(view);
    if (!pacing.may_show()) return false;
    pacing.shown();
    watch_until_over(view, operation);
    return true;
  });
  return show ? FALSE : TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) pacing_of(view).page_committed();
}

}  // namespace

void guard_printing(WebKitWebView* view) {
  (void)pacing_of(view);
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace morvane
