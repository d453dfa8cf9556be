#pragma once
// The user's gesture in one window: what one real input (a pointer button pressed, or a
// key other than Escape and bare modifiers, as the desktop delivers them) lets the page do
// once. A page's script, frame or timer never makes one. The gesture is spent by the first
// thing that only a user may start: an address handed to the system browser or mail
// program, the sign-in hand-off, a download's save dialog, a print dialog. It lasts a few
// seconds after its input, as a browser's activation does, and then buys nothing, spent or
// not: a click that only focused the window or selected text does not stay in reserve for
// whatever the page asks for later. A new input gives a new gesture; a new page that
// commits in the window ends the last one. What a navigation that the gesture started
// brings later is the user's ask (see app/user_asks.h), which shares the input's credit.

#include <chrono>
#include <memory>

namespace morvane {

// What one input of the user may buy: one thing, once. The input's gesture and each ask it
// started hold the same credit, so that the first thing bought spends it for all of them.
class InputCredit {
 public:
  using Clock = std::chrono::steady_clock;

  explicit InputCredit(Clock::time_point given) : given_(given) {}

  // True the first time only.
  bool spend();
  bool spent() const { return spent_; }
  // When the input came.
  Clock::time_point given() const { return given_; }

 private:
  Clock::time_point given_;
  bool spent_ = false;
};

// An input's credit as something it led to carries it: good until a time. Empty when
// nothing of the user's led to it.
class Consent {
 public:
  using Clock = InputCredit::Clock;

  Consent() = default;
  Consent(std::shared_ptr<InputCredit> credit, Clock::time_point until);

  // There is a credit, unspent, and its time has not run out.
  bool live(Clock::time_point now = Clock::now()) const;
  // True at most once per input, while the consent lasts: the credit is spent now.
  bool spend(Clock::time_point now = Clock::now()) const;
  const std::shared_ptr<InputCredit>& credit() const { return credit_; }

 private:
  std::shared_ptr<InputCredit> credit_;
  Clock::time_point until_{};
};

class UserGesture {
 public:
  using Clock = Consent::Clock;
  // Browsers keep an input's activation for five seconds.
  static constexpr std::chrono::seconds kLifetime{5};

  // A real input: a new, unspent gesture with a credit of its own.
  void input(Clock::time_point now = Clock::now());
  // A new page committed in the window: the gesture is over, spent or not.
  void page_committed();

  // An input has given a gesture that nothing has spent yet and that has not expired.
  bool unspent(Clock::time_point now = Clock::now()) const { return consent().live(now); }
  // True once per input, while the gesture lasts: the gesture is spent now.
  bool spend(Clock::time_point now = Clock::now()) { return consent().spend(now); }
  // The gesture's consent, for what the page does with it (a navigation it starts, a
  // print): the input's credit until the gesture expires; empty once a page committed.
  Consent consent() const;

 private:
  std::shared_ptr<InputCredit> credit_;
};

}  // namespace morvane
