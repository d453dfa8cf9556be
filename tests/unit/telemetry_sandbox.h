#pragma once
// A test's own home, per-user application directory and product home, with every
// variable that steers telemetry cleared: nothing of the real user's is read or written.

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_app.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace morvane::testing {

class TelemetrySandbox : public ::testing::Test {
 protected:
  TelemetrySandbox() {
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

  std::filesystem::path state_file() const {
    return root.path() / "config" / "app.morvane.desktop" / "telemetry.json";
  }

  TempDir root;
  ScopedEnv env;
  FakeApp app;
};

}  // namespace morvane::testing
