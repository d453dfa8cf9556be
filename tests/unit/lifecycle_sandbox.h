#pragma once
// The user sandbox with telemetry off, and a helper to install a deployment record of the
// desktop instance.

#include <cstdint>
#include <string>

#include "instance_record.h"
#include "test_files.h"
#include "user_sandbox.h"

namespace morvane::testing {

class LifecycleSandbox : public UserSandbox {
 protected:
  LifecycleSandbox() { post_telemetry_to(std::nullopt); }

  void install_desktop(uint16_t port, const std::string& core_version = "4.0.1") {
    write_instance_record(instance_dir(), port, core_version);
  }
};

}  // namespace morvane::testing
