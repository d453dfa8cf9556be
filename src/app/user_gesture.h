#pragma once
// The user's gesture in one window: what one real input (a pointer button pressed, or a
// key other than Escape and bare modifiers, as the desktop delivers them) lets the page do
// once. A page's script, frame or timer never makes one. The gesture is spent by the first
// thing that only a user may start: an address handed to the system browser or mail
// program, the sign-in hand-off, a download's save dialog, a print dialog. A new input
// gives a new gesture; a new page that commits in the window ends the last one.

#include <chrono>
#include <string>
#include <vector>

namespace morvane {

class UserGesture {
 public:
  using Clock = std::chrono::steady_clock;

  // A real input: a new, unspent gesture. What the last one let go on is forgotten.
  void input(Clock::time_point now = Clock::now());
  // A new page committed in the window: the gesture is over, spent or not.
  void page_committed();

  // An input has given a gesture that nothing has spent yet.
  bool unspent() const { return unspent_; }
  // True once per input: the gesture is spent now.
  bool spend();
  // As spend, but only for an input within `within` before `now`: a print dialog shows
  // for a print the user has just asked for, not for a page's timer long after a click.
  bool spend_if_recent(Clock::duration within, Clock::time_point now = Clock::now());

  // A navigation the unspent gesture let go on (a link followed, a download item picked
  // in the context menu): the address that a download the user asked for comes from.
  void remember(const std::string& url);
  // Whether a download of `url` is the user's ask: the unspent gesture let a navigation to
  // that very address go on. Spends the gesture: one input, at most one save dialog.
  bool take_remembered(const std::string& url);

 private:
  bool unspent_ = false;
  Clock::time_point input_at_{};
  std::vector<std::string> remembered_;
};

}  // namespace morvane
