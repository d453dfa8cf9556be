#pragma once
// The judge of every navigation in the dashboard window: the server's own origin and the
// in-page schemes load; the page's own account sign-in, when the user started it, is
// replaced by the launcher's; web and mail links that the user followed open in the system
// browser or mail program, one per input of the user; the rest is refused.

#include <atomic>
#include <memory>
#include <string>

#include "app/app.h"
#include "util/url.h"

namespace morvane {

enum class GuardDecision {
  Allow,           // the navigation goes on
  ResumeSignIn,    // cancelled; the launcher's own sign-in starts instead
  OpenExternally,  // cancelled; the target goes to the system opener
  Deny,            // cancelled, nothing else
};

// The decision alone, from the target and the origin of the server's endpoint.
GuardDecision judge_navigation(const Url& target, const Origin& endpoint_origin);

class NavigationGuard {
 public:
  // endpoint_url is endpoint_text parsed; the origin is computed once, here.
  NavigationGuard(App& app, std::string endpoint_text, const Url& endpoint_url);

  // True lets the navigation go on. Spawns the sign-in resume as the decision says, and
  // hands the target to the system opener, each only for a navigation that the user
  // started and spending their gesture on it: a page, its frames and its timers open
  // nothing outside by themselves, and one click opens one thing. A sign-in resume starts
  // only while none runs and no hand-off is in progress. Waits for nothing.
  bool operator()(const Url& target, const NavigationRequest& request) const;

  // The webview's navigation handler: the target as text, parsed first; a text that
  // does not parse is refused.
  NavigationVerdict on_navigation(const NavigationRequest& request) const;

 private:
  // Spawns the sign-in resume, claiming resuming_ until it ends.
  void start_resume() const;

  App* app_;
  std::string endpoint_text_;
  Origin endpoint_origin_;
  // A resume task of this guard (or of its copies) runs.
  std::shared_ptr<std::atomic<bool>> resuming_;
};

}  // namespace morvane
