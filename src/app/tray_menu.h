#pragma once
// The tray's menu: seven items and three separators, with texts in the user's language
// unless the control panel sent its own.

#include <map>
#include <string>
#include <string_view>

#include "app/app.h"
#include "util/result.h"

namespace morvane {

// The id of the launcher's one tray icon.
inline constexpr const char* kTrayId = "main";
inline constexpr const char* kTrayTooltip = "Morvane";

// Item id to menu text.
using TrayLabels = std::map<std::string, std::string>;

// The seven item texts in Chinese when prefers_chinese() says so, else in English.
TrayLabels default_tray_labels();

// The override's text for the id when it has one (an empty text counts), else the
// default's, else the empty text.
std::string tray_label(const TrayLabels& overrides, const TrayLabels& defaults,
                       std::string_view id);

// panel, dashboard, -, start, stop, settings, -, cloud, -, quit; each item's text by
// tray_label with the overrides over the default labels. Keys that name no item are ignored.
Result<TrayMenu> build_tray_menu(App& app, const TrayLabels& overrides);

}  // namespace morvane
