#pragma once
// Bringing the control panel forward.

#include <string>
#include <vector>

#include "app/app.h"

namespace morvane {

inline constexpr const char* kMainWindowLabel = "main";

// Unminimizes, shows and focuses the "main" window, each step whatever the previous one
// gave; nothing when there is no such window.
void show_main_window(App& app);

// The single-instance callback: the later launch's arguments and directory are ignored.
void on_second_instance(App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace morvane
