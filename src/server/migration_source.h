#pragma once
// Which instances of mvctl's list the control panel may offer as a migration source.

#include <filesystem>

#include <nlohmann/json.hpp>

namespace morvane {

// Keeps an element whose status is not "not_installed", whose dir is a string naming a
// directory with a regular deployment.yaml (links followed), and which is not the desktop
// instance itself.
bool filter_migration_source(const nlohmann::json& instance,
                             const std::filesystem::path& desktop_dir);

}  // namespace morvane
