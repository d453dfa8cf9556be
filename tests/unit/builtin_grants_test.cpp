/*
 * Checks builtin_command_granted against group, command, window label and page origin. Only the
 * listed group and command pairs are granted, only in the window labeled main and only for the
 * local page, and all three names must match in case.
 */
#include <gtest/gtest.h>

#include "config/app_config.h"

namespace morvane {
namespace {

TEST(BuiltinGrants, OnlyTheTableOnlyInMainOnlyForTheLocalPage) {
  struct Case {
    const char* group;
    const char* command;
    const char* window;
    bool local;
    bool granted;
  };
  const Case cases[] = {
      {"event", "listen", "main", true, true},
      {"event", "unlisten", "main", true, true},
      {"event", "emit_to", "main", true, true},
      {"window", "title", "main", true, true},
      {"menu", "set_as_windows_menu_for_nsapp", "main", true, true},
      {"tray", "show_menu", "main", true, true},
      {"app", "shell_version", "main", true, true},
      {"resources", "close", "main", true, true},
      {"event", "listen", "dashboard", true, false},
      {"window", "title", "dashboard", true, false},
      {"event", "listen", "main", false, false},
      {"window", "set_size", "main", true, false},
      {"window", "close", "main", true, false},
      {"webview", "create_webview", "main", true, false},
      {"shell", "spawn", "main", true, false},
      {"opener", "open_url", "main", true, false},
      {"Event", "listen", "main", true, false},
      {"event", "Listen", "main", true, false},
      {"event", "listen", "Main", true, false},
  };
  // The cases share one test, so each failure prints its inputs.
  for (const auto& c : cases) {
    EXPECT_EQ(builtin_command_granted(c.group, c.command, c.window, c.local), c.granted)
        << c.group << " " << c.command << " " << c.window << " " << c.local;
  }
}

}  // namespace
}  // namespace morvane
