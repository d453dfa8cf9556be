#pragma once
// The install flow: two free ports, the install-pending marker, mvctl's install, autostart
// off, the first start, and the marker removed only once that start has succeeded.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace morvane {

class App;

// Ports no new instance may take whatever the machine says.
inline constexpr uint16_t kReservedPorts[] = {5400, 5401, 5410};
inline constexpr uint16_t kServerPortStart = 5300;
inline constexpr uint16_t kDebugPortStart = 5401;

// The ports of the other instances in the data of mvctl's list: each element's port and the
// native_debug_port of its deployment.yaml; an element whose dir is desktop_dir gives none.
std::vector<uint16_t> ports_of_listed_instances(const nlohmann::json& list_data,
                                                const std::filesystem::path& desktop_dir);

// The native_debug_port of <dir>/deployment.yaml, read as generic YAML; none when the file
// is missing, unreadable or invalid, or the value is not an integer 0..65535.
std::optional<uint16_t> native_debug_port(const std::filesystem::path& dir);

// Runs the flow under the runner operation names "list" and "install". Errors: "no free port
// near 5300", "no free port near 5401" (no marker then), or the install's or the start's
// runner text (the marker stays).
Result<void> install_and_start(App& app);

}  // namespace morvane
