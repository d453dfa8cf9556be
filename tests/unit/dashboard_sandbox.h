#pragma once
// The user sandbox for the dashboard and sign-in tests: telemetry off or posting to a
// local address; the sign-in flags start cleared.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "session/sign_in_flags.h"
#include "test_files.h"
#include "user_sandbox.h"

namespace morvane::testing {

class DashboardSandbox : public UserSandbox {
 protected:
  // telemetry_url: where telemetry posts go; none turns telemetry off.
  explicit DashboardSandbox(std::optional<std::string> telemetry_url = std::nullopt) {
    post_telemetry_to(telemetry_url);
    sign_in_in_progress = false;
    sign_in_cancel_requested = false;
  }

  std::filesystem::path key_file() const {
    return instance_dir() / "data" / "desktop-launcher.key";
  }
  std::filesystem::path session_file() const { return app_dir() / "account-session.json"; }

  // A deployment record for the desktop instance, as mvctl leaves it.
  void install(const std::string& endpoint) {
    write(instance_dir() / ".mvctl-managed", "");
    write(instance_dir() / "deployment.yaml",
          "port: 5300\nendpoint: \"" + endpoint + "\"\ncore_version: \"1.2.3\"\n");
  }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    write_test_file(path, bytes);
  }
};

}  // namespace morvane::testing
