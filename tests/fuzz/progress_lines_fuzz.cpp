// mvctl's progress lines: any standard-error bytes, cut into pieces as the sidecar service
// cuts them, give non-blank UTF-8 lines without line feeds or blanks at their end, and a
// tail of at most 20 of them.

#include <algorithm>

#include "fuzz_input.h"
#include "mvctl/progress_lines.h"
#include "platform/output_splitter.h"
#include "util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using morvane::fuzz::require;
  morvane::ProgressLines progress;
  const auto take = [&](std::string piece) {
    for (const auto& line : progress.take(piece)) {
      require(!line.empty() && morvane::is_valid_utf8(line), "a line is non-blank UTF-8");
      require(line.find('\n') == std::string::npos, "a line holds no line feed");
      require(morvane::trim_white_end(line).size() == line.size(), "no blanks end a line");
    }
  };
  // The bytes arrive in reads of up to 64 bytes, the first byte telling the size.
  const std::size_t read_size = size > 0 ? 1 + data[0] % 64 : 1;
  morvane::OutputSplitter splitter;
  for (std::size_t at = 0; at < size; at += read_size) {
    splitter.feed(morvane::fuzz::text(data + at, std::min(read_size, size - at)), take);
  }
  splitter.finish(take);
  require(progress.tail().size() <= 20, "the tail keeps at most 20 lines");
  return 0;
}
