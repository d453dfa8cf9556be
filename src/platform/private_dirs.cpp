/*
 * Creates folders parent first with mode 0700 and tightens existing ones, then applies this to
 * each of the launcher's folders that is known.
 */
#include "platform/private_dirs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dirs.h"

namespace morvane {

Result<void> create_private_dirs(const std::filesystem::path& dir) {
  if (dir.empty()) return {};
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return {};
  // A root path is its own parent, and a relative one reaches an empty parent, so the recursion
  // ends.
  if (auto parent = dir.parent_path(); parent != dir) {
    if (auto made = create_private_dirs(parent); !made) return made;
  }
  // EEXIST covers a folder made by another process between the check and the mkdir.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::strerror(errno));
  return {};
}

Result<void> make_private_dir(const std::filesystem::path& dir) {
  if (auto made = create_private_dirs(dir); !made) return made;
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) return fail(std::strerror(errno));
  // Only group or other bits lead to the chmod, so a 0700 or 0500 folder is left as it is.
  if ((info.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) {
    return fail(std::strerror(errno));
  }
  return {};
}

void make_app_dirs_private() {
  for (const auto& dir : {app_data_dir(), webview_data_dir(), app_cache_dir(), webview_cache_dir(),
                          app_config_dir()}) {
    if (!dir) continue;
    if (auto made = make_private_dir(*dir); !made) {
      std::fprintf(stderr, "cannot keep %s private: %s\n", dir->c_str(), made.error().c_str());
    }
  }
}

}  // namespace morvane
