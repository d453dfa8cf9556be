#pragma once
// Writing fixture files in tests.

#include <filesystem>
#include <string>

namespace morvane::testing {

// Writes the bytes to the file, creating its parent directories.
void write_test_file(const std::filesystem::path& path, const std::string& content);

}  // namespace morvane::testing
