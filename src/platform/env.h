#pragma once
// The launcher's view of its environment variables.

#include <optional>
#include <string>

namespace morvane {

// The variable's value, or nothing when it is unset.
std::optional<std::string> env_var(const char* name);

}  // namespace morvane
