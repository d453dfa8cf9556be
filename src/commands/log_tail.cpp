#include "commands/log_tail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/unique_fd.h"
#include "server/instance_files.h"
#include "util/text.h"

namespace morvane {
namespace {

constexpr std::uint64_t kDefaultLines = 200;

// Reads from `start` to the end; a read error keeps what was read before it.
std::string read_from(int fd, off_t start) {
  std::string bytes;
  if (::lseek(fd, start, SEEK_SET) < 0) return bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

}  // namespace

std::string last_lines(std::string_view text, std::uint64_t lines) {
  std::vector<std::string_view> all;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      all.push_back(text.substr(start));  // a last line without "\n" counts too
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    all.push_back(line);
    start = end + 1;
  }
  const size_t first = lines < all.size() ? all.size() - static_cast<size_t>(lines) : 0;
  std::string out;
  for (size_t i = first; i < all.size(); ++i) {
    if (i > first) out += '\n';
    out += all[i];
  }
  return out;
}

std::string tail_of_file(const std::filesystem::path& file, std::uint64_t lines) {
  // Non-blocking, so that something other than a file in the log's place cannot hold the
  // page's thread.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return "";
  struct stat info {};
  const std::uint64_t size = ::fstat(fd.get(), &info) == 0 && info.st_size > 0
                                 ? static_cast<std::uint64_t>(info.st_size)
                                 : 0;
  const std::uint64_t start = size > kLogTailWindowBytes ? size - kLogTailWindowBytes : 0;
  return last_lines(utf8_lossy(read_from(fd.get(), static_cast<off_t>(start))), lines);
}

std::string log_tail(std::optional<std::uint64_t> lines) {
  return tail_of_file(server_log_path(), lines.value_or(kDefaultLines));
}

}  // namespace morvane
