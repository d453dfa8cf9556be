#include "test_files.h"

#include <fstream>

namespace morvane::testing {

void write_test_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

}  // namespace morvane::testing
