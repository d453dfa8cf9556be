#pragma once
// The launcher key: a per-installation random text that identifies this launcher to the
// local server, kept in the instance's data folder and sent with every account request.
// A secret: never printed, logged or put into an event.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// <desktop instance>/data/desktop-launcher.key
std::filesystem::path launcher_key_path();

// The file's text without blanks at either end when at least 32 bytes remain; otherwise
// a new key of 64 lower-case hexadecimal digits (32 random bytes) stored there (0600,
// no line end). None when the new key cannot be stored. Read afresh on every call. Calls
// that overlap, in any process, make one key between them: the first stores it under a
// lock on the folder, the others read it.
std::optional<std::string> load_or_create_launcher_key(const std::filesystem::path& path);

// The key a file's text holds: the text without blanks at either end, when it is UTF-8 and
// at least 32 bytes remain.
std::optional<std::string> usable_launcher_key(std::string_view text);

}  // namespace morvane
