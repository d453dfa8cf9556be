#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace morvane {
namespace {

std::string system_error_text(int error) { return std::strerror(error); }

Result<void> create_private_dirs(const std::filesystem::path& dir) {
  if (dir.empty()) return {};
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return {};
  if (auto parent = dir.parent_path(); parent != dir) {
    if (auto made = create_private_dirs(parent); !made) return made;
  }
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error_text(errno));
  return {};
}

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  tmp.replace_extension("tmp");
  return tmp;
}

Result<void> write_atomic(const std::filesystem::path& target, std::string_view bytes) {
  if (auto made = create_private_dirs(target.parent_path()); !made) return made;
  const std::filesystem::path tmp = temporary_sibling(target);
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(system_error_text(errno));
  // An earlier file of ours may have been created with a wider mode.
  fchmod(fd, 0600);
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      close(fd);
      return fail(system_error_text(error));
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (close(fd) != 0) return fail(system_error_text(errno));
  if (std::rename(tmp.c_str(), target.c_str()) != 0) return fail(system_error_text(errno));
  return {};
}

}  // namespace morvane
