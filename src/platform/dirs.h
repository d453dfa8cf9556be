#pragma once
// The user's folders, as the Linux desktop spells them.

#include <filesystem>
#include <optional>

namespace morvane {

// $HOME, else the password database, without a trailing "/"; nothing when neither gives a
// path.
std::optional<std::filesystem::path> profile_dir();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::optional<std::filesystem::path> local_data_dir();
// $TMPDIR when absolute, else /tmp.
std::filesystem::path temp_dir();
// The per-user application directory: $XDG_CONFIG_HOME (when absolute) or ~/.config,
// joined with "app.morvane.desktop". Not created here.
std::optional<std::filesystem::path> app_config_dir();
// The launcher's folders under the data home (local_data_dir) and the cache home
// ($XDG_CACHE_HOME when absolute, else ~/.cache), each joined with "app.morvane.desktop",
// and the webview's data and cache folders in them. Not created here.
std::optional<std::filesystem::path> app_data_dir();
std::optional<std::filesystem::path> app_cache_dir();
std::optional<std::filesystem::path> webview_data_dir();
std::optional<std::filesystem::path> webview_cache_dir();

}  // namespace morvane
