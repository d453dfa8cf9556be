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

bool UserGesture::unspent(Clock::time_point now) const {
  return unspent_ && now >= input_at_ && now - input_at_ <= kLifetime;
}

bool UserGesture::spend(Clock::time_point now) {
  const bool live = unspent(now);
  unspent_ = false;
  remembered_.clear();
  return live;
}

void UserGesture::remember(const std::string& url, Clock::time_point now) {
  if (unspent(now) && remembered_.size() < kRememberedPerGesture) remembered_.push_back(url);
}

bool UserGesture::take_remembered(const std::string& url, Clock::time_point now) {
  if (std::find(remembered_.begin(), remembered_.end(), url) == remembered_.end()) return false;
  return spend(now);
}

}  // namespace morvane
