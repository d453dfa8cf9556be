#include "shell/window_policy.h"

#include "util/guarded.h"

namespace morvane {
namespace {

// Opens a new-window request in the window itself; the judge then rules on it like on
// any other navigation.
void open_in_place(WebKitWebView* view, const std::string& uri) {
  if (uri.empty() || uri == "about:blank") return;
  webkit_web_view_load_uri(view, uri.c_str());
}

std::string request_uri(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto& policy = *static_cast<const WindowPolicy*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = request_uri(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A link with target "_blank".
    webkit_policy_decision_ignore(decision);
    if (policy.new_windows_in_place) open_in_place(view, uri);
    return TRUE;
  }
  // A fault in the judge refuses the navigation.
  if (run_guarded_or("the navigation guard", false, [&] { return policy.may_navigate(uri); })) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// window.open reaches here without a policy decision.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  const auto& policy = *static_cast<const WindowPolicy*>(data);
  if (policy.new_windows_in_place) open_in_place(view, request_uri(action));
  return nullptr;
}

}  // namespace

void apply_window_policy(WebKitWebView* view, WindowPolicy policy) {
  auto* kept = new WindowPolicy(std::move(policy));
  g_object_set_data_full(
      G_OBJECT(view), "morvane-window-policy", kept,
      +[](gpointer data) { delete static_cast<WindowPolicy*>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), kept);
  g_signal_connect(view, "create", G_CALLBACK(on_create), kept);
}

}  // namespace morvane
