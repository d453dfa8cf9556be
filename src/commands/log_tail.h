#pragma once
// The tail of the server's log, which the control panel polls.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// How far before the end of the log reading starts, however large the log has grown.
inline constexpr std::uint64_t kLogTailWindowBytes = 65536;

// The last `lines` lines (200 when absent) of the server log, joined by "\n". Never fails:
// a missing or unreadable log gives the empty text.
std::string log_tail(std::optional<std::uint64_t> lines);

// The same for any file: the window's bytes as lossy UTF-8, lines split at "\n" with a "\r"
// before it dropped; the first line may be cut at its start.
std::string tail_of_file(const std::filesystem::path& file, std::uint64_t lines);

// The last `lines` lines of the text by the rule above.
std::string last_lines(std::string_view text, std::uint64_t lines);

}  // namespace morvane
