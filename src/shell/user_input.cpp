/*
 * Keeps an InputTracker as object data on each webview under kInputKey and feeds it the view's
 * button, touch, key, focus and load signals; gesture_of reads the gesture back from that tracker.
 * Every handler returns FALSE, so WebKit still receives each event after the tracker has seen it.
 */
#include "shell/user_input.h"

#include "app/input_tracker.h"
#include "shell/object_data.h"

namespace morvane {
namespace {

constexpr const char* kInputKey = "morvane-user-input";

InputTracker& input_of(WebKitWebView* view) { return object_data<InputTracker>(view, kInputKey); }

// Copies the keycode, keyval, modifier flag and timestamp that the tracker judges a key by.
KeyInput key_of(const GdkEventKey& event) {
  return {event.hardware_keycode, event.keyval, event.is_modifier != 0, event.time};
}

gboolean on_button_press(GtkWidget* view, GdkEventButton* event, gpointer) {
  // Double and triple clicks come as extra events after the presses themselves.
  if (event->type == GDK_BUTTON_PRESS) input_of(WEBKIT_WEB_VIEW(view)).pointer_pressed();
  return FALSE;
}

gboolean on_touch(GtkWidget* view, GdkEvent* event, gpointer) {
  // Each touch sequence begins with GDK_TOUCH_BEGIN; updates and ends do not count as presses.
  if (event->type == GDK_TOUCH_BEGIN) input_of(WEBKIT_WEB_VIEW(view)).pointer_pressed();
  return FALSE;
}

gboolean on_key_press(GtkWidget* view, GdkEventKey* event, gpointer) {
  input_of(WEBKIT_WEB_VIEW(view)).key_pressed(key_of(*event));
  return FALSE;
}

gboolean on_key_release(GtkWidget* view, GdkEventKey* event, gpointer) {
  input_of(WEBKIT_WEB_VIEW(view)).key_released(key_of(*event));
  return FALSE;
}

// Losing focus is passed on, so held keys are not treated as still down.
gboolean on_focus_out(GtkWidget* view, GdkEvent*, gpointer) {
  input_of(WEBKIT_WEB_VIEW(view)).focus_lost();
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // Only a committed load reaches the tracker; started, redirected and finished loads do not.
  if (event == WEBKIT_LOAD_COMMITTED) input_of(view).page_committed();
}

}  // namespace

void track_user_input(WebKitWebView* view) {
  (void)input_of(view);
  // Connected before WebKit's own handlers run, so that the gesture is there before the
  // page hears of the input.
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
  g_signal_connect(view, "touch-event", G_CALLBACK(on_touch), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_signal_connect(view, "key-release-event", G_CALLBACK(on_key_release), nullptr);
  g_signal_connect(view, "focus-out-event", G_CALLBACK(on_focus_out), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

UserGesture& gesture_of(WebKitWebView* view) { return input_of(view).gesture(); }

}  // namespace morvane
