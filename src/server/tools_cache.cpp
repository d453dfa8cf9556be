#include "server/tools_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "server/home.h"

namespace morvane {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Opens a directory for listing. Below the root a link is never opened: the entry was
// seen as a directory, and O_NOFOLLOW keeps a link swapped in since then out.
DirHandle open_listing(const std::string& path, bool follow_links) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
  const int fd = open(path.c_str(), flags);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) close(fd);
  return DirHandle(dir);
}

}  // namespace

std::filesystem::path tools_cache_dir() { return home_dir() / "tools" / "cache"; }

std::uint64_t tools_cache_size(const std::filesystem::path& root) {
  std::uint64_t total = 0;
  std::vector<std::string> stack{root.string()};
  bool at_root = true;
  while (!stack.empty()) {
    const std::string path = std::move(stack.back());
    stack.pop_back();
    DirHandle dir = open_listing(path, at_root);
    at_root = false;
    if (!dir) continue;
    const int dir_fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      // Linux listings carry no sizes: one lstat-like call on the entry itself.
      struct stat info;
      if (fstatat(dir_fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISLNK(info.st_mode)) continue;
      if (S_ISDIR(info.st_mode)) {
        stack.push_back(path + "/" + name);
      } else {
        total += static_cast<std::uint64_t>(info.st_size);
      }
    }
  }
  return total;
}

std::uint64_t tools_cache_size() { return tools_cache_size(tools_cache_dir()); }

std::uint64_t download_bytes(App& app) {
  auto done = std::make_shared<std::promise<std::uint64_t>>();
  std::future<std::uint64_t> size = done->get_future();
  app.spawn_blocking([done] {
    try {
      done->set_value(tools_cache_size());
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  try {
    return size.get();
  } catch (...) {
    // A walk that failed, or a job dropped unrun (broken promise), reads as nothing yet.
    return 0;
  }
}

}  // namespace morvane
