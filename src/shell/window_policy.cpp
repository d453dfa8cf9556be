#include "shell/window_policy.h"

#include "shell/navigation_asks.h"
#include "shell/user_input.h"
#include "util/guarded.h"

namespace morvane {
namespace {

constexpr const char* kPolicyKey = "morvane-window-policy";

NavigationRequest request_of(WebKitWebView* view, WebKitNavigationAction* action) {
  NavigationRequest request{
      webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))};
  // WebKit's flag alone would stay true for everything the page does for a while after a
  // click; the user's gesture in the webview is spent by the first thing it buys, and
  // lasts a few seconds. A redirect carries on the user's ask, however long the server took.
  if (webkit_navigation_action_is_user_gesture(action)) {
    request.consent = webkit_navigation_action_is_redirect(action) ? asks_of(view).redirect()
                                                                   : gesture_of(view).consent();
  }
  return request;
}

// Judges the navigation and, when it goes on, tells the webview's asks: the user's, when
// the user started it, is followed through to what its answer brings. A fault in the
// judge refuses it.
bool judge(WebKitWebView* view, const WindowPolicy& policy, WebKitNavigationAction* action) {
  const NavigationRequest request = request_of(view, action);
  return run_guarded_or("the navigation guard", false, [&] {
    if (!policy.may_navigate(request)) return false;
    asks_of(view).navigation(request.url, request.consent,
                             webkit_navigation_action_is_redirect(action));
    return true;
  });
}

// A new-window request (target "_blank", window.open) that reaches the shell is one the
// page's own rules did not turn into a navigation of the window: a frame's, or a script's
// that went round them. Nothing loads for it: the shell cannot tell which frame asked, and
// loading the address in the window would drop that frame's sandbox (its opaque origin and
// its lack of right to navigate the page); the launcher makes no browser windows of its
// own. The judge still hears of it, so that an outside address the user clicked goes where
// the judge sends it, and a "javascript:" address never runs.
void judge_new_window(WebKitWebView* view, const WindowPolicy& policy,
                      WebKitNavigationAction* action) {
  NavigationRequest request = request_of(view, action);
  if (request.url.empty() || request.url == "about:blank") return;
  (void)run_guarded_or("the navigation guard", false, [&] { return policy.may_navigate(request); });
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const auto& policy = *static_cast<WindowPolicy*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A link with target "_blank".
    webkit_policy_decision_ignore(decision);
    judge_new_window(view, policy, action);
    return TRUE;
  }
  if (judge(view, policy, action)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// window.open reaches here without a policy decision.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  judge_new_window(view, *static_cast<WindowPolicy*>(data), action);
  return nullptr;
}

}  // namespace

void apply_window_policy(WebKitWebView* view, WindowPolicy policy) {
  auto* kept = new WindowPolicy(std::move(policy));
  g_object_set_data_full(
      G_OBJECT(view), kPolicyKey, kept,
      +[](gpointer data) { delete static_cast<WindowPolicy*>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), kept);
  g_signal_connect(view, "create", G_CALLBACK(on_create), kept);
}

}  // namespace morvane
