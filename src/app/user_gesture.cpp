#include "app/user_gesture.h"

#include <algorithm>

namespace morvane {
namespace {

// Enough for the navigations one click starts at once (a link behind redirects, a few
// frames); any further ones are not remembered.
constexpr size_t kRememberedPerGesture = 8;

}  // namespace

void UserGesture::input(Clock::time_point now) {
  unspent_ = true;
  input_at_ = now;
  remembered_.clear();
}

void UserGesture::page_committed() {
  unspent_ = false;
  remembered_.clear();
}

bool UserGesture::spend() {
  if (!unspent_) return false;
  unspent_ = false;
  remembered_.clear();
  return true;
}

bool UserGesture::spend_if_recent(Clock::duration within, Clock::time_point now) {
  return unspent_ && now - input_at_ <= within && spend();
}

void UserGesture::remember(const std::string& url) {
  if (unspent_ && remembered_.size() < kRememberedPerGesture) remembered_.push_back(url);
}

bool UserGesture::take_remembered(const std::string& url) {
  if (std::find(remembered_.begin(), remembered_.end(), url) == remembered_.end()) return false;
  return spend();
}

}  // namespace morvane
