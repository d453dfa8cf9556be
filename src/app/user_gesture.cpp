/*
 * A gesture and every consent taken from it share one InputCredit, so the first successful spend
 * through any of them ends them all.
 */
#include "app/user_gesture.h"

#include <utility>

namespace morvane {

// std::exchange marks the credit spent and returns the old flag, so only the first call returns
// true.
bool InputCredit::spend() { return !std::exchange(spent_, true); }

Consent::Consent(std::shared_ptr<InputCredit> credit, Clock::time_point until)
    : credit_(std::move(credit)), until_(until) {}

bool Consent::live(Clock::time_point now) const {
  return credit_ != nullptr && !credit_->spent() && now <= until_;
}

bool Consent::spend(Clock::time_point now) const { return live(now) && credit_->spend(); }

void UserGesture::input(Clock::time_point now) { credit_ = std::make_shared<InputCredit>(now); }

void UserGesture::page_committed() { credit_.reset(); }

Consent UserGesture::consent() const {
  if (credit_ == nullptr) return {};
  return {credit_, credit_->given() + kLifetime};
}

}  // namespace morvane
