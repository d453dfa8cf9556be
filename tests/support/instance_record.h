#pragma once
// The files mvctl leaves in an instance directory, written for tests.

#include <cstdint>
#include <filesystem>
#include <string>

namespace morvane::testing {

// Makes dir an mvctl-managed instance answering on port (endpoint http://127.0.0.1:port).
void write_instance_record(const std::filesystem::path& dir, uint16_t port,
                           const std::string& core_version = "4.0.1");

// The marker of an install that has not finished, beside the instance directory.
void write_install_pending_marker(const std::filesystem::path& dir);

}  // namespace morvane::testing
