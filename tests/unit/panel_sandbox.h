#pragma once
// The user sandbox for the tray, the panel's inline commands and the settings editor:
// telemetry off or posting to a local address.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "instance_record.h"
#include "test_files.h"
#include "user_sandbox.h"

namespace morvane::testing {

class PanelSandbox : public UserSandbox {
 protected:
  // telemetry_url: where telemetry posts go; none turns telemetry off.
  explicit PanelSandbox(std::optional<std::string> telemetry_url = std::nullopt) {
    post_telemetry_to(telemetry_url);
  }

  std::filesystem::path settings_file() const { return app_dir() / "settings.json"; }

  // A deployment record for the desktop instance, as mvctl leaves it.
  void install(std::uint16_t port = 5300) { write_instance_record(instance_dir(), port); }
  // The marker of an install that has not finished.
  void mark_install_pending() { write_install_pending_marker(instance_dir()); }
};

}  // namespace morvane::testing
