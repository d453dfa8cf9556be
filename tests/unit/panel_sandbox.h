#pragma once
// A test's own home, per-user application directory and product home for the tray, the
// panel's inline commands and the settings editor: no language or proxy variables of the
// real user, telemetry off or posting to a local address.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "fake_app.h"
#include "instance_record.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "test_files.h"

namespace morvane::testing {

class PanelSandbox : public ::testing::Test {
 protected:
  // telemetry_url: where telemetry posts go; none turns telemetry off.
  explicit PanelSandbox(std::optional<std::string> telemetry_url = std::nullopt) {
    env.set("HOME", (root.path() / "home").string());
    env.set("XDG_CONFIG_HOME", (root.path() / "config").string());
    env.set("MORVANE_HOME", (root.path() / "morvane").string());
    env.set("MORVANE_TELEMETRY", telemetry_url ? std::nullopt : std::optional<std::string>("off"));
    env.set("MORVANE_DESKTOP_TELEMETRY_URL", telemetry_url);
    for (const char* name :
         {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "http_proxy", "https_proxy", "all_proxy",
          "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
      env.unset(name);
    }
  }

  std::filesystem::path instance_dir() const {
    return root.path() / "morvane" / "instances" / "desktop";
  }
  std::filesystem::path settings_file() const {
    return root.path() / "config" / "app.morvane.desktop" / "settings.json";
  }

  // A deployment record for the desktop instance, as mvctl leaves it.
  void install(std::uint16_t port = 5300) { write_instance_record(instance_dir(), port); }
  // The marker of an install that has not finished.
  void mark_install_pending() {
    write_test_file(root.path() / "morvane" / "instances" / "desktop.install-pending", "");
  }

  TempDir root;
  ScopedEnv env;
  FakeApp app;
};

}  // namespace morvane::testing
