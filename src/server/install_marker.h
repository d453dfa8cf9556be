#pragma once
// The install-pending marker: while it exists the instance counts as not installed.

#include <filesystem>

namespace morvane {

// Creates the empty marker of dir (and its parent directories) when pending, else deletes
// it. Every file-system error is ignored.
void set_install_pending(const std::filesystem::path& dir, bool pending);

}  // namespace morvane
