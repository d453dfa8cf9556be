// The log tail: any log file and line count gives at most that many lines of UTF-8.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "commands/log_tail.h"
#include "fuzz_input.h"
#include "util/text.h"

namespace {

// One log file per fuzzing process, rewritten for every input and removed at the end.
struct LogFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("morvane-fuzz-log-" + std::to_string(getpid()));
  ~LogFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

const std::filesystem::path& log_file() {
  static const LogFile file;
  return file.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using morvane::fuzz::require;
  if (size < 2) return 0;
  // The first two bytes are the line count: small counts matter most, the largest too.
  std::uint64_t lines = data[0] | (data[1] << 8);
  if (lines == 0xFFFF) lines = UINT64_MAX;
  std::ofstream(log_file(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
  const std::string tail = morvane::tail_of_file(log_file(), lines);
  require(morvane::is_valid_utf8(tail), "the tail is UTF-8");
  const auto breaks = static_cast<std::uint64_t>(std::count(tail.begin(), tail.end(), '\n'));
  require(tail.empty() || breaks < lines, "no more lines than asked for");
  return 0;
}
