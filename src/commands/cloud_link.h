#pragma once
// The cloud service's sign-up link, opened from the control panel and the tray.

#include <optional>
#include <string>

#include "app/app.h"
#include "util/result.h"

namespace morvane {

// The cloud site followed by the campaign query.
std::string cloud_sign_up_link();

// Reports "cloud_cta_click" with the source ("panel" when none), then opens the link in the
// default browser. Errors: the opener's text (the event has gone out either way).
Result<void> open_cloud_link(App& app, std::optional<std::string> source);

}  // namespace morvane
