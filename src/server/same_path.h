#pragma once
// Whether two paths name the same directory, however mvctl spells them.

#include <filesystem>

namespace morvane {

// Both paths resolved (links followed, "." and ".." folded) when both exist; otherwise the
// paths as given. Either way compared component by component, so "a//b/" equals "a/b".
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace morvane
