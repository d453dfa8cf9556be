#pragma once
// The user sandbox with telemetry off, and helpers to install a deployment record of the
// desktop instance.

#include <cstdint>
#include <filesystem>
#include <string>

#include "instance_record.h"
#include "server/home.h"
#include "test_files.h"
#include "user_sandbox.h"

namespace morvane::testing {

class LifecycleSandbox : public UserSandbox {
 protected:
  LifecycleSandbox() { post_telemetry_to(std::nullopt); }

  std::filesystem::path home() const { return product_home(); }
  std::filesystem::path desktop_dir() const { return desktop_instance_dir(); }

  static void write_record(const std::filesystem::path& dir, uint16_t port,
                           const std::string& core_version = "4.0.1") {
    write_instance_record(dir, port, core_version);
  }
  void install_desktop(uint16_t port, const std::string& core_version = "4.0.1") {
    write_instance_record(desktop_dir(), port, core_version);
  }
};

}  // namespace morvane::testing
