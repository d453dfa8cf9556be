#pragma once
// A test's own product home, per-user application directory and home, with the variables
// that steer mvctl's environment and telemetry cleared; helpers to install a deployment
// record of the desktop instance.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fake_app.h"
#include "instance_record.h"
#include "scoped_env.h"
#include "server/home.h"
#include "temp_dir.h"
#include "test_files.h"

namespace morvane::testing {

class LifecycleSandbox : public ::testing::Test {
 protected:
  LifecycleSandbox() {
    env.set("HOME", (root.path() / "home").string());
    env.set("XDG_CONFIG_HOME", (root.path() / "config").string());
    env.set("MORVANE_HOME", home().string());
    for (const char* name : {"MORVANE_DESKTOP_TELEMETRY_URL", "LC_ALL", "LC_MESSAGES", "LANG",
                             "LANGUAGE", "http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY",
                             "HTTPS_PROXY", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
      env.unset(name);
    }
    env.set("MORVANE_TELEMETRY", "off");
  }

  std::filesystem::path home() const { return root.path() / "morvane"; }
  std::filesystem::path desktop_dir() const { return desktop_instance_dir(); }

  static void write_record(const std::filesystem::path& dir, uint16_t port,
                           const std::string& core_version = "4.0.1") {
    write_instance_record(dir, port, core_version);
  }
  void install_desktop(uint16_t port, const std::string& core_version = "4.0.1") {
    write_instance_record(desktop_dir(), port, core_version);
  }

  TempDir root;
  ScopedEnv env;
  FakeApp app;
};

}  // namespace morvane::testing
