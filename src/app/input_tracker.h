#pragma once
// What of the input that the desktop delivers to one window counts as the user's: a
// pointer button pressed or a touch begun, and a key pressed, other than Escape (the key
// that dismisses) and a modifier alone, and other than the auto-repeat of a key held down.
// Each such input gives the window a new gesture (see app/user_gesture.h).

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/user_gesture.h"

namespace morvane {

// One key as the desktop reports it: the physical key (its hardware keycode), the symbol
// it gives under the current modifiers (an X keysym), whether it is a modifier key, and
// the desktop's time stamp of the event (milliseconds).
struct KeyInput {
  uint32_t keycode = 0;
  uint32_t keysym = 0;
  bool is_modifier = false;
  uint32_t time = 0;
};

class InputTracker {
 public:
  using Clock = UserGesture::Clock;

  void pointer_pressed(Clock::time_point now = Clock::now());
  void key_pressed(const KeyInput& key, Clock::time_point now = Clock::now());
  void key_released(const KeyInput& key);
  // A release that goes to another window is never seen here: keys held so far are let go.
  void focus_lost();
  void page_committed();

  UserGesture& gesture() { return gesture_; }

 private:
  UserGesture gesture_;
  // The keys held down, by keycode: the symbol of one key changes with the modifiers held
  // when it is let go (Shift+1 gives "!" down and "1" up once Shift is let go first).
  std::vector<uint32_t> held_;
  // The newest press seen: the webview hands a key press that the page left unhandled back
  // to the window once the page is done with it, which may be after the key was let go and
  // after any number of newer presses, but always with its own time stamp. A real press is
  // newer, by its stamp, than every press before it.
  struct Press {
    uint32_t time;
    Clock::time_point seen;
  };
  std::optional<Press> newest_press_;

  // Whether a press is one handed back: stamped, no newer than the newest press, and seen
  // within kHandBackWindow of it.
  bool handed_back(uint32_t time, Clock::time_point now) const;
};

}  // namespace morvane
