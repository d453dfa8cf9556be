#pragma once
// A test's own home, per-user application directory and product home, with every variable
// of the real user's that steers mvctl's environment, telemetry, the language or a proxy
// cleared: nothing of the real user's is read or written. Telemetry stays on with no
// endpoint until the test says where its posts go, or turns it off.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fake_app.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace morvane::testing {

class UserSandbox : public ::testing::Test {
 protected:
  UserSandbox() {
    env.set("HOME", (root.path() / "home").string());
    env.set("XDG_CONFIG_HOME", (root.path() / "config").string());
    env.set("MORVANE_HOME", (root.path() / "morvane").string());
    for (const char* name :
         {"MORVANE_TELEMETRY", "MORVANE_DESKTOP_TELEMETRY_URL", "LC_ALL", "LC_MESSAGES", "LANG",
          "LANGUAGE", "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
          "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      env.unset(name);
    }
  }

  // url: where telemetry posts go; none turns telemetry off.
  void post_telemetry_to(const std::optional<std::string>& url) {
    env.set("MORVANE_TELEMETRY", url ? std::nullopt : std::optional<std::string>("off"));
    env.set("MORVANE_DESKTOP_TELEMETRY_URL", url);
  }

  std::filesystem::path product_home() const { return root.path() / "morvane"; }
  std::filesystem::path instance_dir() const { return product_home() / "instances" / "desktop"; }
  std::filesystem::path app_dir() const { return root.path() / "config" / "app.morvane.desktop"; }

  TempDir root;
  ScopedEnv env;
  FakeApp app;
};

}  // namespace morvane::testing
