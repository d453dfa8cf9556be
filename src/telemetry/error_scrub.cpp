/*
 * Hides the profile path in an error text by plain substring replacement, then bounds the text's
 * length.
 */
#include "telemetry/error_scrub.h"

#include <algorithm>

#include "util/text.h"

namespace morvane {
namespace {

// Left to right, without overlaps.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  // Each search resumes after the replaced match, so "aaa" with from "aa" gives one replacement
  // and keeps the last "a"; from must be non-empty.
  for (size_t at; (at = text.find(from, start)) != std::string_view::npos;
       start = at + from.size()) {
    out.append(text.substr(start, at - start)).append(to);
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

std::string scrub_error_text(std::string_view error, const std::optional<std::string>& profile) {
  std::string text = utf8_lossy(error);
  if (profile) {
    const std::string path = utf8_lossy(*profile);
    if (path.size() >= 2) {
      text = replace_all(text, path, "~");
      std::string forward = path;
      // For a path such as C:\Users\a the second pass also catches C:/Users/a; a path without
      // backslashes finds nothing new there.
      std::replace(forward.begin(), forward.end(), '\\', '/');
      text = replace_all(text, forward, "~");
    }
  }
  text.resize(utf8_prefix_size(text, kMaxTelemetryErrorChars));
  return text;
}

}  // namespace morvane
