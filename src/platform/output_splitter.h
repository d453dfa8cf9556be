#pragma once
// Cuts an output stream into pieces the way the sidecar service delivers them: a piece ends
// after the first line feed of the data at hand or, when that data holds no line feed, after
// its first carriage return; what is left when the stream ends is the last piece.

#include <functional>
#include <string>
#include <string_view>

namespace morvane {

class OutputSplitter {
 public:
  using Sink = std::function<void(std::string piece)>;
  // Adds bytes just read and hands on every piece they complete.
  void feed(std::string_view bytes, const Sink& sink);
  // The stream ended: the rest, if any, is the last piece.
  void finish(const Sink& sink);

 private:
  std::string pending_;
};

}  // namespace morvane
