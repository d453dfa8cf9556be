#pragma once
// The product home and the desktop instance inside it. Pure computations: nothing is
// created, checked or cached; every caller asks again.

#include <filesystem>

namespace morvane {

// MORVANE_HOME when set and not empty, made absolute against the current working directory
// at each call, with nothing appended; else the local data folder (or the temporary
// directory when there is none) joined with "Morvane".
std::filesystem::path home_dir();

// <home>/instances/desktop
std::filesystem::path desktop_instance_dir();

// The install-pending marker of an instance directory: its sibling named after it with
// ".install-pending" appended (appended to the directory itself when it has no last name,
// as for a root or a path ending in "..").
std::filesystem::path install_pending_path(const std::filesystem::path& dir);

}  // namespace morvane
