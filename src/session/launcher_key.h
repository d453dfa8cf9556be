#pragma once
// The launcher key: a per-installation random text that identifies this launcher to the
// local server, kept in the instance's data folder and sent with every account request.
// A secret: never printed, logged or put into an event.

#include <filesystem>
#include <optional>
#include <string>

namespace morvane {

// <desktop instance>/data/desktop-launcher.key
std::filesystem::path launcher_key_path();

// The file's text without blanks at either end when at least 32 bytes remain; otherwise
// a new key of 64 lower-case hexadecimal digits (32 random bytes) stored there (0600,
// no line end). None when the new key cannot be stored. Read afresh on every call.
std::optional<std::string> load_or_create_launcher_key(const std::filesystem::path& path);

}  // namespace morvane
