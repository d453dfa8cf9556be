#include "shell/window_policy.h"

#include <algorithm>
#include <deque>

#include "util/guarded.h"

namespace morvane {
namespace {

constexpr const char* kPolicyKey = "morvane-window-policy";
// Enough for the downloads a click may start at once; older ones are forgotten.
constexpr size_t kUserNavigationsKept = 8;

struct ViewPolicy {
  WindowPolicy policy;
  // The addresses of the latest navigations that the user started, newest last.
  std::deque<std::string> user_started;

  void remember(const std::string& url) {
    user_started.push_back(url);
    if (user_started.size() > kUserNavigationsKept) user_started.pop_front();
  }

  // Judges the navigation and, when it goes on and the user started it, remembers it. A
  // fault in the judge refuses the navigation.
  bool judge(const NavigationRequest& request) {
    return run_guarded_or("the navigation guard", false, [&] {
      if (!policy.may_navigate(request)) return false;
      if (request.user_gesture) remember(request.url);
      return true;
    });
  }
};

NavigationRequest request_of(WebKitNavigationAction* action) {
  return {webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)),
          static_cast<bool>(webkit_navigation_action_is_user_gesture(action))};
}

// A new-window request: judged like any other navigation before anything loads, so that
// the guard's refusals hold and a "javascript:" address never runs in the window's page.
void open_in_place(WebKitWebView* view, ViewPolicy& kept, WebKitNavigationAction* action) {
  NavigationRequest request = request_of(action);
  if (!kept.policy.new_windows_in_place || request.url.empty() || request.url == "about:blank") {
    return;
  }
  if (kept.judge(request)) webkit_web_view_load_uri(view, request.url.c_str());
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto& kept = *static_cast<ViewPolicy*>(data);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A link with target "_blank".
    webkit_policy_decision_ignore(decision);
    open_in_place(view, kept, action);
    return TRUE;
  }
  if (kept.judge(request_of(action))) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// window.open reaches here without a policy decision.
GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  open_in_place(view, *static_cast<ViewPolicy*>(data), action);
  return nullptr;
}

}  // namespace

void apply_window_policy(WebKitWebView* view, WindowPolicy policy) {
  auto* kept = new ViewPolicy{std::move(policy), {}};
  g_object_set_data_full(
      G_OBJECT(view), kPolicyKey, kept,
      +[](gpointer data) { delete static_cast<ViewPolicy*>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), kept);
  g_signal_connect(view, "create", G_CALLBACK(on_create), kept);
}

void note_user_navigation(WebKitWebView* view, const std::string& uri) {
  auto* kept = static_cast<ViewPolicy*>(g_object_get_data(G_OBJECT(view), kPolicyKey));
  if (kept != nullptr) kept->remember(uri);
}

bool take_user_navigation(WebKitWebView* view, const std::string& uri) {
  auto* kept = static_cast<ViewPolicy*>(g_object_get_data(G_OBJECT(view), kPolicyKey));
  if (kept == nullptr) return false;
  auto found = std::find(kept->user_started.begin(), kept->user_started.end(), uri);
  if (found == kept->user_started.end()) return false;
  kept->user_started.erase(found);
  return true;
}

}  // namespace morvane
