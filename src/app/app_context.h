#pragma once
// The application context: what the shell takes, besides the constants of
// config/app_config.h, when the application is built.

#include <string_view>

namespace morvane {

struct AppContext {
  // PNG bytes of the default window icon; empty when the build has none. The tray icon
  // is a copy of it.
  std::string_view default_window_icon;
};

// The PNG compiled into the launcher (icons/128x128.png).
std::string_view window_icon_png();

// Builds the context; `run` calls it on a start-up thread of its own.
AppContext generate_context();

}  // namespace morvane
