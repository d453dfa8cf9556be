/*
 * Decides every navigation of the dashboard window. judge_navigation classifies a parsed target
 * against the endpoint's origin in a fixed order. NavigationGuard carries out that decision,
 * spending the request's gesture before it opens anything outside or starts a sign-in resume.
 * Copies of one guard share its resuming_ flag, so a resume that one copy started blocks the
 * others.
 */
#include "dashboard/navigation_guard.h"

#include "dashboard/opener_address.h"
#include "dashboard/resume_sign_in.h"
#include "platform/opener.h"
#include "session/sign_in_flags.h"
#include "util/form_urlencoded.h"

namespace morvane {
namespace {

constexpr const char* kCallbackPath = "/auth/tarsel/callback";

// A "redirect_uri" that hands the server's own sign-in callback: the page is starting
// its own account sign-in.
bool is_own_sign_in_redirect(const Url& target, const Origin& endpoint_origin) {
  // Every redirect_uri parameter is tried, and one match is enough. Example:
  // redirect_uri=https%3A%2F%2Fhost%2Fauth%2Ftarsel%2Fcallback, with host the endpoint's origin,
  // returns true. The same value with "?x=1" appended, or with another path, is skipped.
  for (const auto& [name, value] : parse_form_urlencoded(target.query.value_or(""))) {
    if (name != "redirect_uri") continue;
    auto redirect = parse_url(value);
    if (!redirect || !same_origin(url_origin(*redirect), endpoint_origin)) continue;
    if (redirect->path_text() != kCallbackPath || redirect->query) continue;
    return true;
  }
  return false;
}

}  // namespace

GuardDecision judge_navigation(const Url& target, const Origin& endpoint_origin) {
  // The order matters. The endpoint's origin and the in-page schemes load before anything else is
  // checked. The sign-in check runs before the http/https test, so an outside sign-in page that
  // hands back to our callback is resumed rather than opened in the browser.
  if (same_origin(url_origin(target), endpoint_origin)) return GuardDecision::Allow;
  if (target.scheme == "data" || target.scheme == "blob" || target.scheme == "about") {
    return GuardDecision::Allow;
  }
  if (is_own_sign_in_redirect(target, endpoint_origin)) return GuardDecision::ResumeSignIn;
  if (target.scheme == "http" || target.scheme == "https" || target.scheme == "mailto") {
    return GuardDecision::OpenExternally;
  }
  return GuardDecision::Deny;
}

NavigationGuard::NavigationGuard(App& app, std::string endpoint_text, const Url& endpoint_url)
    : app_(&app),
      endpoint_text_(std::move(endpoint_text)),
      endpoint_origin_(url_origin(endpoint_url)),
      resuming_(std::make_shared<std::atomic<bool>>(false)) {}

bool NavigationGuard::operator()(const Url& target, const NavigationRequest& request) const {
  switch (judge_navigation(target, endpoint_origin_)) {
    case GuardDecision::Allow:
      return true;
    case GuardDecision::ResumeSignIn:
      // One hand-off at a time, each for a sign-in the user started.
      if (resuming_->load() || sign_in_in_progress.load() || !request.spend_gesture()) {
        return false;
      }
      start_resume();
      return false;
    case GuardDecision::OpenExternally:
      // opener_address strips mailto attachment parameters. Without a gesture the link is
      // cancelled silently, and the opener's result is dropped.
      if (request.spend_gesture()) (void)app_->opener().open_url(opener_address(target));
      return false;
    case GuardDecision::Deny:
      return false;
  }
  // Reached only for a value outside the four enumerators.
  return false;
}

void NavigationGuard::start_resume() const {
  // The flag is set before the spawn, so a navigation arriving meanwhile is already refused.
  resuming_->store(true);
  // Released when the task ends, or as it is dropped when it cannot start.
  std::shared_ptr<void> claim(nullptr, [resuming = resuming_](void*) { resuming->store(false); });
  App& app = *app_;
  // The endpoint text is copied into the task. The app is captured by reference and must outlive
  // the task.
  app.spawn([&app, endpoint = endpoint_text_, claim] { resume_sign_in(app, endpoint); });
}

NavigationVerdict NavigationGuard::on_navigation(const NavigationRequest& request) const {
  auto url = parse_url(request.url);
  // A target that does not parse is refused without reaching the guard.
  if (!url) return NavigationVerdict::Deny;
  return (*this)(*url, request) ? NavigationVerdict::Allow : NavigationVerdict::Deny;
}

}  // namespace morvane
