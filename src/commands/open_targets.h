#pragma once
// The control panel's ways to open things outside the launcher: the maker's pages, the
// instance's folders, the server's configuration file and its web UI. Everything goes
// through the system opener; nothing here changes a file.

#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "util/result.h"

namespace morvane {

// Whether the link allow-list (config/app_config.h) lets the page open this URL: an entry
// exactly, or an entry followed by "/" or "?". Byte for byte; the URL is not normalised.
bool link_allowed(std::string_view url);

// "link not allowed" outside the allow-list; otherwise the opener's result.
Result<void> open_link(App& app, const std::string& url);

// The instance's "logs" or "data" folder, the instance directory for any other kind.
Result<void> open_folder(App& app, const std::string& kind);

// "config.yaml does not exist yet; start Morvane once first" before the server's first
// start; else opens the file, or failing that shows it in its folder.
Result<void> open_config_file(App& app);

// "Morvane is not installed" without a record; else reports "open_browser" (source
// "panel" when none) and opens the server's endpoint in the default browser.
Result<void> open_in_browser(App& app, std::optional<std::string> source);

}  // namespace morvane
