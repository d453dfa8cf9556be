#pragma once
// The control panel's preferences for the launcher: the tray's texts and mvctl's language.

#include <functional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/tray_menu.h"
#include "util/result.h"

namespace morvane {

// Builds the tray menu with these labels over the defaults: build_tray_menu.
using TrayMenuBuilder = std::function<Result<TrayMenu>(App&, const TrayLabels&)>;

// The language mvctl is told: "zh" or "en" exactly, else none (the empty text).
std::string mvctl_language_of(std::string_view requested);

// Stores the language first, so that it survives a failed menu rebuild; then builds the
// menu and sets it on the tray icon "main" when that exists (else the menu is dropped).
// Errors: the builder's or the tray's own text.
Result<void> set_ui_prefs_command(App& app, const TrayLabels& tray_labels,
                                  std::string_view mvctl_language,
                                  const TrayMenuBuilder& build_menu = build_tray_menu);

}  // namespace morvane
