#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/private_dirs.h"
#include "platform/unique_fd.h"

namespace morvane {
namespace {

std::string system_error_text(int error) { return std::strerror(error); }

// The temporary sibling, opened and locked: writers of one target, in this process or another,
// take turns with it. A writer that waited on a file that meanwhile was renamed over the target
// or removed opens the sibling again.
Result<UniqueFd> lock_temporary(const std::filesystem::path& tmp) {
  for (;;) {
    UniqueFd fd(open(tmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) return fail(system_error_text(errno));
    while (flock(fd.get(), LOCK_EX) != 0) {
      if (errno != EINTR) return fail(system_error_text(errno));
    }
    struct stat held {};
    struct stat named {};
    if (fstat(fd.get(), &held) != 0) return fail(system_error_text(errno));
    if (stat(tmp.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      return fd;
    }
  }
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
  auto locked = lock_temporary(tmp);
  if (!locked) return fail(locked.error());
  const int fd = locked->get();
  // The sibling is removed under the lock, so a waiting writer starts afresh.
  auto give_up = [&](int error) -> Result<void> {
    unlink(tmp.c_str());
    return fail(system_error_text(error));
  };
  // An earlier file of ours, or a crashed writer's leftover, may be wider or longer.
  if (fchmod(fd, 0600) != 0 || ftruncate(fd, 0) != 0) return give_up(errno);
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return give_up(errno);
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  if (std::rename(tmp.c_str(), target.c_str()) != 0) return give_up(errno);
  // Closing releases the lock only now that the sibling holds nothing a writer could spoil.
  if (close(locked->release()) != 0) return fail(system_error_text(errno));
  return {};
}

}  // namespace morvane
