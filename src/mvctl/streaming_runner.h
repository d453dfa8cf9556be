#pragma once
// The one way tasks run mvctl: through the sidecar-process service, with the proxy, the
// user's variables and the language in its environment, its progress lines forwarded as
// "mvctl-log" events, and its envelope read at the end.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace morvane {

class App;

// [word, "--dir", D] with D the desktop instance directory's own bytes.
std::vector<std::string> mvctl_args(const std::string& word);

// The packaged mvctl beside the launcher, as the sidecar-process service resolves it.
Result<std::filesystem::path> mvctl_sidecar_path(App& app);

// Runs mvctl with the arguments plus "--output" "json" and waits for its output to end (no
// time-out). The operation name labels the "mvctl-log" events; unless it is "list",
// "version", "check_update" or "migrate_plan" the child is kept in sidecar_child_pid while it
// runs. Errors: "mvctl is missing from this build: {}", "failed to run mvctl: {}", or the
// envelope's decision (mvctl/envelope.h).
Result<nlohmann::json> run_mvctl_streaming(App& app, const std::string& op,
                                           std::vector<std::string> args);

}  // namespace morvane
