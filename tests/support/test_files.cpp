/*
 * Writes fixture files, creating parent directories, and reads a file's permission bits.
 */
#include "test_files.h"

#include <sys/stat.h>

#include <fstream>

namespace morvane::testing {

void write_test_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << content;
}

unsigned file_mode(const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  // Masking with 0777 drops the type and setuid bits: a regular file with mode 0100600 gives 0600.
  return info.st_mode & 0777;
}

}  // namespace morvane::testing
