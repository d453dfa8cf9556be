/*
 * Opens URLs, folders and files through app.opener(). Links are checked against kLinkAllowList
 * first, and the browser entry also needs the install record. Each entry answers with the opener's
 * Result unchanged or with a fixed error text.
 */
#include "commands/open_targets.h"

#include <filesystem>

#include "config/app_config.h"
#include "platform/opener.h"
#include "server/deployment.h"
#include "server/home.h"
#include "server/instance_files.h"
#include "telemetry/telemetry.h"

namespace morvane {

bool link_allowed(std::string_view url) {
  for (std::string_view entry : kLinkAllowList) {
    if (!url.starts_with(entry)) continue;
    if (url.size() == entry.size()) return true;
    const char next = url[entry.size()];
    if (next == '/' || next == '?') return true;
  }
  return false;
}

Result<void> open_link(App& app, const std::string& url) {
  if (!link_allowed(url)) return fail("link not allowed");
  return app.opener().open_url(url);
}

Result<void> open_folder(App& app, const std::string& kind) {
  std::filesystem::path folder = desktop_instance_dir();
  if (kind == "logs") {
    folder /= "logs";
  } else if (kind == "data") {
    folder /= "data";
  }
  return app.opener().open_path(folder);
}

Result<void> open_config_file(App& app) {
  const std::filesystem::path path = config_yaml_path();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    return fail("config.yaml does not exist yet; start Morvane once first");
  }
  // A failed open_path is not reported; reveal's result becomes the answer instead.
  if (app.opener().open_path(path)) return {};
  return app.opener().reveal(path);
}

Result<void> open_in_browser(App& app, std::optional<std::string> source) {
  auto endpoint = require_installed();
  if (!endpoint) return fail(endpoint.error());
  // The event is tracked only once the install check has passed, and before the browser is asked.
  track(app, open_browser_event(std::move(source)));
  return app.opener().open_url(*endpoint);
}

}  // namespace morvane
