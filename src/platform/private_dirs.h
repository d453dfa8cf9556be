#pragma once
// Folders that only the user may enter: the launcher's own under the XDG data, cache and
// config homes hold its settings, its account session and the webview's cookies and
// cache, which other users of the computer could reuse against the local server.

#include <filesystem>

#include "util/result.h"

namespace morvane {

// Creates the folder and its missing parents with mode 0700; an existing one is left as
// it is. Errors carry the system's text.
Result<void> create_private_dirs(const std::filesystem::path& dir);

// The folder as create_private_dirs makes it, and narrowed to 0700 when it exists with a
// wider mode.
Result<void> make_private_dir(const std::filesystem::path& dir);

// The launcher's folders under the data and cache homes (with the webview's folders in
// them) and under the config home, made private; each failure is one line on standard
// error, and the launcher goes on.
void make_app_dirs_private();

}  // namespace morvane
