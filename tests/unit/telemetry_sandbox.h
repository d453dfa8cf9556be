#pragma once
// The user sandbox with telemetry on and no endpoint set: each test says where posts go.

#include <filesystem>

#include "user_sandbox.h"

namespace morvane::testing {

class TelemetrySandbox : public UserSandbox {
 protected:
  std::filesystem::path state_file() const { return app_dir() / "telemetry.json"; }
};

}  // namespace morvane::testing
