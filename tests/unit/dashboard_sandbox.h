#pragma once
// A test's own home, per-user application directory and product home for the dashboard
// and sign-in tests, no proxy, telemetry off or posting to a local address; the sign-in
// flags start cleared.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fake_app.h"
#include "scoped_env.h"
#include "session/sign_in_flags.h"
#include "temp_dir.h"
#include "test_files.h"

namespace morvane::testing {

class DashboardSandbox : public ::testing::Test {
 protected:
  // telemetry_url: where telemetry posts go; none turns telemetry off.
  explicit DashboardSandbox(std::optional<std::string> telemetry_url = std::nullopt) {
    env.set("HOME", (root.path() / "home").string());
    env.set("XDG_CONFIG_HOME", (root.path() / "config").string());
    env.set("MORVANE_HOME", (root.path() / "morvane").string());
    env.set("MORVANE_TELEMETRY", telemetry_url ? std::nullopt : std::optional<std::string>("off"));
    env.set("MORVANE_DESKTOP_TELEMETRY_URL", telemetry_url);
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
      env.unset(name);
    }
    sign_in_in_progress = false;
    sign_in_cancel_requested = false;
  }

  std::filesystem::path instance_dir() const {
    return root.path() / "morvane" / "instances" / "desktop";
  }
  std::filesystem::path key_file() const {
    return instance_dir() / "data" / "desktop-launcher.key";
  }
  std::filesystem::path session_file() const {
    return root.path() / "config" / "app.morvane.desktop" / "account-session.json";
  }

  // A deployment record for the desktop instance, as mvctl leaves it.
  void install(const std::string& endpoint) {
    write(instance_dir() / ".mvctl-managed", "");
    write(instance_dir() / "deployment.yaml",
          "port: 5300\nendpoint: \"" + endpoint + "\"\ncore_version: \"1.2.3\"\n");
  }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    write_test_file(path, bytes);
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static unsigned mode_of(const std::filesystem::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
  }

  TempDir root;
  ScopedEnv env;
  FakeApp app;
};

}  // namespace morvane::testing
