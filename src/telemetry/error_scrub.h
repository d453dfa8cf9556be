#pragma once
// The error text of a telemetry event: the user's home folder hidden, the length bounded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

constexpr size_t kMaxTelemetryErrorChars = 2000;

// Every occurrence of the profile folder's path, as spelled and with "\" turned into "/",
// becomes "~" (only for a path of two bytes or more), then the text is cut to its first
// 2,000 characters (code points, not bytes). Bytes that are not UTF-8 become U+FFFD.
std::string scrub_error_text(std::string_view error, const std::optional<std::string>& profile);

}  // namespace morvane
