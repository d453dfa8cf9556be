#pragma once
// Runs the core against the real mvctl stand-in (build/mvctl): a scratch product home and
// settings directory, a scenario file for the stand-in, and its call log.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_app.h"
#include "instance_record.h"
#include "platform/process_sidecar.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace morvane::testing {

class StandinSandbox {
 public:
  // Points MORVANE_HOME, XDG_CONFIG_HOME and the stand-in's scenario variable into a scratch
  // directory, uses GSettings' memory backend (no desktop proxy), and gives the app the
  // real sidecar service looking for mvctl in the build directory.
  StandinSandbox();

  // Writes the scenario: `calls` as the scenario's call list, every call logged.
  void script(const nlohmann::json& calls, const std::vector<std::string>& log_env = {});
  // The calls the stand-in logged so far.
  std::vector<nlohmann::json> calls() const;
  // The desktop instance's directory in the scratch product home.
  std::filesystem::path instance_dir() const {
    return root.path() / "home" / "instances" / "desktop";
  }
  // Leaves the marker of an install of that instance that has not finished.
  void mark_install_pending() const { write_install_pending_marker(instance_dir()); }

  FakeApp app;
  TempDir root;
  ScopedEnv env;
  ProcessSidecarService service;
  std::filesystem::path scenario_path;
  std::filesystem::path log_path;
};

}  // namespace morvane::testing
