#pragma once
// Writing fixture files in tests.

#include <filesystem>
#include <string>

namespace morvane::testing {

// Writes the bytes to the file, creating its parent directories.
void write_test_file(const std::filesystem::path& path, const std::string& content);

// The permission bits of the file (as 0600); 0 when it cannot be examined.
unsigned file_mode(const std::filesystem::path& path);

}  // namespace morvane::testing
