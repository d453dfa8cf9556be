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

// Enough for the keys a page can have in hand at once.
constexpr size_t kRecentPresses = 8;

// Escape and a modifier alone start nothing in a browser either.
bool gives_no_gesture(const KeyInput& key) {
  return key.is_modifier || key.keysym == kEscape ||
         (key.keysym >= kFirstModifier && key.keysym <= kLastModifier) ||
         (key.keysym >= kFirstIsoLock && key.keysym <= kLastIsoLock);
}

}  // namespace

void InputTracker::pointer_pressed(Clock::time_point now) { gesture_.input(now); }

void InputTracker::key_pressed(const KeyInput& key, Clock::time_point now) {
  if (gives_no_gesture(key)) return;
  // The same press again, handed back by the webview: it is neither a new input nor a key
  // held down.
  const std::pair<uint32_t, uint32_t> press{key.keycode, key.time};
  if (std::find(recent_presses_.begin(), recent_presses_.end(), press) != recent_presses_.end()) {
    return;
  }
  if (recent_presses_.size() == kRecentPresses) recent_presses_.erase(recent_presses_.begin());
  recent_presses_.push_back(press);
  // Holding a key down repeats its press; a repeat is no new input, or holding a key would
  // let a page open something at every repeat.
  if (std::find(held_.begin(), held_.end(), key.keycode) != held_.end()) return;
  held_.push_back(key.keycode);
  gesture_.input(now);
}

void InputTracker::key_released(const KeyInput& key) {
  held_.erase(std::remove(held_.begin(), held_.end(), key.keycode), held_.end());
}

void InputTracker::focus_lost() { held_.clear(); }

void InputTracker::page_committed() { gesture_.page_committed(); }

}  // namespace morvane
