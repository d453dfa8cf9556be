#include "shell/window_policy.h"

#include "util/guarded.h"

namespace morvane {
namespace {

NavigationRequest request_of(WebKitNavigationAction* action) {
  return {webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)),
          static_cast<bool>(webkit_navigation_action_is_user_gesture(action))};
}

// A fault in the judge refuses the navigation.
bool allowed(const WindowPolicy& policy, const NavigationRequest& request) {
  return run_guarded_or("the navigation guard", false,
                        [&] { return policy.may_navigate(request); });
}

// A new-window request: judged like any other navigation before anything loads, so that
// the guard's refusals hold and a "javascript:" address never runs in the window's page.
void open_in_place(WebKitWebView* view, const WindowPolicy& policy,
                   WebKitNavigationAction* action) {
  NavigationRequest request = request_of(action);
  if (!policy.new_windows_in_place || request.url.empty() || request.url == "about:blank") return;
  if (allowed(policy, request)) webkit_web_view_load_uri(view, request.url.c_str());
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto& policy = *static_cast<const WindowPolicy*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A link with target "_blank".
    webkit_policy_decision_ignore(decision);
    open_in_place(view, policy, action);
    return TRUE;
  }
  if (allowed(policy, request_of(action))) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// window.open reaches here without a policy decision.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  open_in_place(view, *static_cast<const WindowPolicy*>(data), action);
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
