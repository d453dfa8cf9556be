/*
 * Creates the empty marker file for a directory, with its parent directories, or removes it,
 * ignoring file-system errors through error codes.
 */
#include "server/install_marker.h"

#include <fstream>

#include "server/home.h"

namespace morvane {

void set_install_pending(const std::filesystem::path& dir, bool pending) {
  const std::filesystem::path marker = install_pending_path(dir);
  std::error_code ec;
  if (!pending) {
    std::filesystem::remove(marker, ec);
    return;
  }
  if (marker.has_parent_path()) std::filesystem::create_directories(marker.parent_path(), ec);
  // Opening with trunc empties an existing marker; the temporary stream closes at the end of the
  // statement.
  std::ofstream(marker, std::ios::binary | std::ios::trunc);
}

}  // namespace morvane
