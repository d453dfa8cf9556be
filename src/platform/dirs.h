#pragma once
// The user's folders, as the Linux desktop spells them.

#include <filesystem>
#include <optional>

namespace morvane {

// $HOME, else the password database; nothing when neither gives a path.
std::optional<std::filesystem::path> profile_dir();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::optional<std::filesystem::path> local_data_dir();
// $TMPDIR when absolute, else /tmp.
std::filesystem::path temp_dir();
// The per-user application directory: $XDG_CONFIG_HOME (when absolute) or ~/.config,
// joined with "app.morvane.desktop". Not created here.
std::optional<std::filesystem::path> app_config_dir();

}  // namespace morvane
