#pragma once
// mvctl's progress lines on standard error. Each piece the sidecar service delivers is read
// as lossy UTF-8 and cut at line feeds; its non-blank lines, without the blanks at their end,
// are forwarded, and the last of them are kept for the text of a failed run.

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class ProgressLines {
 public:
  // The lines of a standard-error piece to forward, in order; each also joins the tail.
  std::vector<std::string> take(std::string_view piece);
  // A service error's text joins the tail as it is.
  void keep_error(std::string text);
  // The last 20 lines taken, with the service errors among them.
  const std::vector<std::string>& tail() const { return tail_; }

 private:
  std::vector<std::string> tail_;
};

}  // namespace morvane
