#include "app/user_asks.h"

#include <algorithm>

namespace morvane {
namespace {

// Enough for the navigations a few inputs start at once (a link, a few frames); the oldest
// ones give way.
constexpr size_t kMostAsks = 16;

}  // namespace

void UserAsks::navigation(const std::string& url, const Consent& consent, Clock::time_point now) {
  end(url);
  if (consent.credit() == nullptr) return;
  add(url, consent.live(now) ? consent.credit() : nullptr, /*navigation=*/true, now);
}

void UserAsks::picked(const std::string& url, Clock::time_point now) {
  end(url);
  add(url, std::make_shared<InputCredit>(), /*navigation=*/false, now);
}

Consent UserAsks::redirect(Clock::time_point now) const {
  for (auto ask = asks_.rbegin(); ask != asks_.rend(); ++ask) {
    if (ask->navigation && now <= ask->until) return {ask->credit, ask->until};
  }
  return {};
}

bool UserAsks::take_download(const std::string& url, Clock::time_point now) {
  auto ask = std::find_if(asks_.begin(), asks_.end(), [&](const Ask& a) { return a.url == url; });
  if (ask == asks_.end()) return false;
  const Consent consent(ask->credit, ask->until);
  asks_.erase(ask);
  return consent.spend(now);
}

void UserAsks::failed(const std::string& url) { end(url); }

void UserAsks::page_committed() { asks_.clear(); }

void UserAsks::add(const std::string& url, std::shared_ptr<InputCredit> credit, bool navigation,
                   Clock::time_point now) {
  std::erase_if(asks_, [&](const Ask& ask) { return ask.until < now; });
  if (asks_.size() == kMostAsks) asks_.erase(asks_.begin());
  asks_.push_back({url, std::move(credit), now + kBound, navigation});
}

void UserAsks::end(const std::string& url) {
  std::erase_if(asks_, [&](const Ask& ask) { return ask.url == url; });
}

}  // namespace morvane
