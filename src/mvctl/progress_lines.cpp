/*
 * Cuts standard-error pieces into lines and keeps the last ones.
 */
#include "mvctl/progress_lines.h"

#include "util/text.h"

namespace morvane {
namespace {

constexpr size_t kTailLines = 20;

}  // namespace

std::vector<std::string> ProgressLines::take(std::string_view piece) {
  std::vector<std::string> lines;
  const std::string text = utf8_lossy(piece);
  // Each piece is cut on its own, so a line split across two pieces arrives as two lines.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line(trim_white_end(std::string_view(text).substr(start, end - start)));
    start = end + 1;
    if (line.empty()) continue;
    // The tail is trimmed only here. While it holds 20 or more entries, each line taken removes
    // one oldest entry, so entries added by keep_error also age out this way.
    const bool full = tail_.size() >= kTailLines;
    tail_.push_back(line);
    if (full) tail_.erase(tail_.begin());
    lines.push_back(std::move(line));
  }
  return lines;
}

void ProgressLines::keep_error(std::string text) { tail_.push_back(std::move(text)); }

}  // namespace morvane
