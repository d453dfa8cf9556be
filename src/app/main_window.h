#pragma once
// Bringing the control panel forward.

#include "app/app.h"

namespace morvane {

inline constexpr const char* kMainWindowLabel = "main";

// Unminimizes, shows and focuses the "main" window, each step whatever the previous one
// gave; nothing when there is no such window.
void show_main_window(App& app);

}  // namespace morvane
