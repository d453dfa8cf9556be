#include "app/input_tracker.h"

#include <algorithm>

namespace morvane {
namespace {

// X keysyms: Escape, the modifiers from Shift_L to Hyper_R, and the ISO lock and level
// keys (ISO_Lock to ISO_Level5_Lock).
constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kFirstModifier = 0xffe1;
constexpr uint32_t kLastModifier = 0xffee;
constexpr uint32_t kFirstIsoLock = 0xfe01;
constexpr uint32_t kLastIsoLock = 0xfe13;

// Escape and a modifier alone start nothing in a browser either.
bool gives_no_gesture(const KeyInput& key) {
  return key.is_modifier || key.keysym == kEscape ||
         (key.keysym >= kFirstModifier && key.keysym <= kLastModifier) ||
         (key.keysym >= kFirstIsoLock && key.keysym <= kLastIsoLock);
}

// Whether `time` comes after `newest` on the desktop's millisecond clock, which wraps
// around every 49.7 days: true for up to 24.8 days after it.
bool later(uint32_t time, uint32_t newest) { return static_cast<int32_t>(time - newest) > 0; }

// Far longer than a page's slow key handlers keep presses from the window, far shorter than
// the 24.8 days after which a newer stamp compares as older.
constexpr std::chrono::minutes kHandBackWindow{10};

}  // namespace

void InputTracker::pointer_pressed(Clock::time_point now) { gesture_.input(now); }

void InputTracker::key_pressed(const KeyInput& key, Clock::time_point now) {
  // A press handed back by the webview is neither a new input nor a key held down.
  if (handed_back(key.time, now)) return;
  // A stamp of 0 is no time at all (an event made without one): nothing to compare the
  // next presses with.
  if (key.time != 0) newest_press_ = Press{key.time, now};
  if (gives_no_gesture(key)) return;
  // Holding a key down repeats its press; a repeat is no new input, or holding a key would
  // let a page open something at every repeat.
  if (std::find(held_.begin(), held_.end(), key.keycode) != held_.end()) return;
  held_.push_back(key.keycode);
  gesture_.input(now);
}

void InputTracker::key_released(const KeyInput& key) {
  held_.erase(std::remove(held_.begin(), held_.end(), key.keycode), held_.end());
}

bool InputTracker::handed_back(uint32_t time, Clock::time_point now) const {
  return time != 0 && newest_press_ && !later(time, newest_press_->time) &&
         now - newest_press_->seen < kHandBackWindow;
}

void InputTracker::focus_lost() { held_.clear(); }

void InputTracker::page_committed() { gesture_.page_committed(); }

}  // namespace morvane
