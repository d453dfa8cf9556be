/*
 * Keeps bytes across feed calls and cuts pieces from the front. A line feed anywhere wins over an
 * earlier carriage return, so a, CR, b, LF comes out as one piece.
 */
#include "platform/output_splitter.h"

#include <utility>

namespace morvane {

void OutputSplitter::feed(std::string_view bytes, const Sink& sink) {
  pending_.append(bytes);
  for (;;) {
    size_t end = pending_.find('\n');
    if (end == std::string::npos) end = pending_.find('\r');
    if (end == std::string::npos) return;
    sink(pending_.substr(0, end + 1));
    pending_.erase(0, end + 1);
  }
}

void OutputSplitter::finish(const Sink& sink) {
  if (!pending_.empty()) sink(std::exchange(pending_, {}));
}

}  // namespace morvane
