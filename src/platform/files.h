#pragma once
// File helpers shared by the launcher's own files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace morvane {

// The whole file, or nothing when it is missing or unreadable.
std::optional<std::string> read_file(const std::filesystem::path& path);

// The temporary sibling used by write_atomic: the extension replaced by "tmp".
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

// Stores bytes through the temporary sibling and a rename over the target, so a reader
// or a crash never sees a half-written file. Writers of one target take turns through a lock
// on the sibling, so this holds however many store it at once (the last one wins), and a
// failed write removes the sibling. The launcher's files may hold secrets: the
// file is created 0600 and missing parent directories 0700. Errors carry the system's text.
Result<void> write_atomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace morvane
