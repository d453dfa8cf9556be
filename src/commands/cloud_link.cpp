/*
 * Builds the sign-up link by plain concatenation. Tracking runs before the open, so a failed open
 * has still reported the click.
 */
#include "commands/cloud_link.h"

#include "config/app_config.h"
#include "platform/opener.h"
#include "telemetry/telemetry.h"

namespace morvane {

std::string cloud_sign_up_link() {
  return std::string(kCloudSite) + std::string(kCloudSignUpQuery);
}

Result<void> open_cloud_link(App& app, std::optional<std::string> source) {
  track(app, cloud_cta_click_event(std::move(source)));
  return app.opener().open_url(cloud_sign_up_link());
}

}  // namespace morvane
