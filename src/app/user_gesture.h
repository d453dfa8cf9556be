#pragma once
// The user's gesture in one window: what one real input (a pointer button pressed, or a
// key other than Escape and bare modifiers, as the desktop delivers them) lets the page do
// once. A page's script, frame or timer never makes one. The gesture is spent by the first
// thing that only a user may start: an address handed to the system browser or mail
// program, the sign-in hand-off, a download's save dialog, a print dialog. It lasts a few
// seconds after its input, as a browser's activation does, and then buys nothing, spent or
// not: a click that only focused the window or selected text does not stay in reserve for
// whatever the page asks for later. A new input gives a new gesture; a new page that
// commits in the window ends the last one.

#include <chrono>
#include <string>
#include <vector>

namespace morvane {

class UserGesture {
 public:
  using Clock = std::chrono::steady_clock;
  // Browsers keep an input's activation for five seconds.
  static constexpr std::chrono::seconds kLifetime{5};

  // A real input: a new, unspent gesture. What the last one let go on is forgotten.
  void input(Clock::time_point now = Clock::now());
  // A new page committed in the window: the gesture is over, spent or not.
  void page_committed();

  // An input has given a gesture that nothing has spent yet and that has not expired.
  bool unspent(Clock::time_point now = Clock::now()) const;
  // True once per input, while the gesture lasts: the gesture is spent now.
  bool spend(Clock::time_point now = Clock::now());

  // A navigation the unspent gesture let go on (a link followed, a download item picked
  // in the context menu): the address that a download the user asked for comes from.
  void remember(const std::string& url, Clock::time_point now = Clock::now());
  // Whether a download of `url` is the user's ask: the unspent gesture let a navigation to
  // that very address go on. Spends the gesture: one input, at most one save dialog.
  bool take_remembered(const std::string& url, Clock::time_point now = Clock::now());

 private:
  bool unspent_ = false;
  Clock::time_point input_at_{};
  std::vector<std::string> remembered_;
};

}  // namespace morvane
