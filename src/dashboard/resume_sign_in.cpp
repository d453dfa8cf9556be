#include "dashboard/resume_sign_in.h"

#include <optional>

#include "dashboard/dashboard_window.h"
#include "util/url.h"

namespace morvane {

void resume_sign_in(App& app, const std::string& endpoint, const PollPacing& pacing) {
  std::optional<std::string> url_text;
  try {
    url_text = sign_in(app, endpoint, /*fresh=*/true, pacing);
  } catch (...) {
    // An abnormal end of the sign-in is dropped like any other: the window stays as it is.
  }
  if (!url_text || !app.window_exists(kDashboardLabel)) return;
  auto url = parse_url(*url_text);
  if (!url) return;
  if (url->path_text() == kLauncherSignInPath) {
    (void)app.navigate_window(kDashboardLabel, url->serialize());
  }
  (void)app.unminimize_window(kDashboardLabel);
  (void)app.show_window(kDashboardLabel);
  (void)app.focus_window(kDashboardLabel);
}

}  // namespace morvane
