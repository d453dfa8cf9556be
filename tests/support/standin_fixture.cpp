/*
 * Sets up the sandbox: the constructor points the environment into the scratch root, writes an
 * empty scenario and gives the app the process sidecar; script rewrites the scenario, and calls
 * reads back the log, one JSON object per line.
 */
#include "standin_fixture.h"

#include <fstream>
#include <sstream>

#include "platform/files.h"

#ifndef MORVANE_BINARY_DIR
#error "MORVANE_BINARY_DIR must name the build directory"
#endif

namespace morvane::testing {

// Members are built in declaration order, so root exists before service and before the paths built
// from it.
StandinSandbox::StandinSandbox()
    : service(std::filesystem::path(MORVANE_BINARY_DIR)),
      scenario_path(root.path() / "scenario.json"),
      log_path(root.path() / "calls.jsonl") {
  env.set("MORVANE_HOME", (root.path() / "home").string());
  env.set("XDG_CONFIG_HOME", (root.path() / "config").string());
  env.set("MVCTL_STANDIN_SCENARIO", scenario_path.string());
  env.set("MVCTL_STANDIN_LOG", std::nullopt);
  env.set("MVCTL_STANDIN_STEP_MS", "0");
  env.set("GSETTINGS_BACKEND", "memory");
  for (const char* name :
       {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy",
        "NO_PROXY", "no_proxy", "MVCTL_LANG", "MVCTL_SYSTEM_PROXY"}) {
    env.unset(name);
  }
  // Writing an empty call list here means the scenario file exists before any test scripts one.
  script(nlohmann::json::array());
  app.set_sidecar(&service);
}

void StandinSandbox::script(const nlohmann::json& calls, const std::vector<std::string>& log_env) {
  const nlohmann::json scenario = {
      {"log", log_path.string()}, {"log_env", log_env}, {"calls", calls}};
  std::ofstream(scenario_path) << scenario.dump(2);
}

std::vector<nlohmann::json> StandinSandbox::calls() const {
  std::vector<nlohmann::json> out;
  auto text = read_file(log_path);
  if (!text) return out;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

}  // namespace morvane::testing
