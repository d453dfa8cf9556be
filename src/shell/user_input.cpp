#include "shell/user_input.h"

namespace morvane {
namespace {

constexpr const char* kInputKey = "morvane-user-input";

struct ViewInput {
  UserGesture gesture;
  // The key held down: its auto-repeat is no new input, or holding a key down would let a
  // page open something at every repeat.
  guint held_key = 0;
};

ViewInput& input_of(WebKitWebView* view) {
  auto* input = static_cast<ViewInput*>(g_object_get_data(G_OBJECT(view), kInputKey));
  if (input == nullptr) {
    input = new ViewInput;
    g_object_set_data_full(
        G_OBJECT(view), kInputKey, input,
        +[](gpointer data) { delete static_cast<ViewInput*>(data); });
  }
  return *input;
}

// Escape, the key that dismisses, and a modifier alone start nothing in a browser either.
bool is_bare_modifier_or_escape(const GdkEventKey& key) {
  return key.is_modifier || key.keyval == GDK_KEY_Escape ||
         (key.keyval >= GDK_KEY_Shift_L && key.keyval <= GDK_KEY_Hyper_R) ||
         (key.keyval >= GDK_KEY_ISO_Lock && key.keyval <= GDK_KEY_ISO_Level5_Lock);
}

gboolean on_button_press(GtkWidget* view, GdkEventButton* event, gpointer) {
  // Double and triple clicks come as extra events after the presses themselves.
  if (event->type == GDK_BUTTON_PRESS) input_of(WEBKIT_WEB_VIEW(view)).gesture.input();
  return FALSE;
}

gboolean on_touch(GtkWidget* view, GdkEvent* event, gpointer) {
  if (event->type == GDK_TOUCH_BEGIN) input_of(WEBKIT_WEB_VIEW(view)).gesture.input();
  return FALSE;
}

gboolean on_key_press(GtkWidget* view, GdkEventKey* event, gpointer) {
  ViewInput& input = input_of(WEBKIT_WEB_VIEW(view));
  if (is_bare_modifier_or_escape(*event) || event->keyval == input.held_key) return FALSE;
  input.held_key = event->keyval;
  input.gesture.input();
  return FALSE;
}

gboolean on_key_release(GtkWidget* view, GdkEventKey* event, gpointer) {
  ViewInput& input = input_of(WEBKIT_WEB_VIEW(view));
  if (event->keyval == input.held_key) input.held_key = 0;
  return FALSE;
}

// A release that went to another window is never seen here.
gboolean on_focus_out(GtkWidget* view, GdkEvent*, gpointer) {
  input_of(WEBKIT_WEB_VIEW(view)).held_key = 0;
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) input_of(view).gesture.page_committed();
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

UserGesture& gesture_of(WebKitWebView* view) { return input_of(view).gesture; }

}  // namespace morvane
