#include "app/user_asks.h"

#include <algorithm>

#include "util/text.h"

namespace morvane {
namespace {

// As WebKit reads the header: its first part names the disposition.
bool is_attachment(std::string_view content_disposition) {
  std::string_view type = content_disposition.substr(0, content_disposition.find(';'));
  const auto first = type.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  type = type.substr(first, type.find_last_not_of(" \t") + 1 - first);
  return ascii_iequal(type, "attachment");
}

}  // namespace

void UserAsks::navigation(const std::string& url, const Consent& consent, bool redirect,
                          Clock::time_point now) {
  drop_ended(now);
  const bool live = consent.live(now);
  if (!live) {
    for (Ask& ask : asks_) {
      if (ask.url == url) ask.consent = {};
    }
  }
  if (redirect || consent.credit() == nullptr) return;
  const auto bound = consent.credit()->given() + kBound;
  add({.url = url,
       .consent = live ? Consent(consent.credit(), bound) : Consent(),
       .navigation = true,
       .start_by = now + kStartWithin,
       .bound = bound},
      now);
}

std::optional<UserAsks::Load> UserAsks::load_started(const std::string& url,
                                                     Clock::time_point now) {
  drop_ended(now);
  auto ask = std::find_if(asks_.begin(), asks_.end(), [&](const Ask& a) {
    return a.navigation && a.stage == Stage::Starting && a.url == url;
  });
  if (ask == asks_.end()) return std::nullopt;
  ask->stage = Stage::Loading;
  ask->load = ++last_load_;
  return ask->load;
}

void UserAsks::load_redirected(Load load, const std::string& url) {
  if (Ask* ask = following(load)) ask->url = url;
}

void UserAsks::load_answered(Load load, std::string_view content_disposition) {
  Ask* ask = following(load);
  if (ask != nullptr && is_attachment(content_disposition)) ask->stage = Stage::Downloading;
}

void UserAsks::load_ended(Load load) {
  // An answer that turns into its download ends its load first, at times before WebKit
  // reports the download: the ask waits for the download.
  std::erase_if(asks_,
                [&](const Ask& ask) { return ask.stage == Stage::Loading && ask.load == load; });
}

void UserAsks::picked(const std::string& url, Clock::time_point now) {
  drop_ended(now);
  const auto credit = std::make_shared<InputCredit>(now);
  add({.url = url,
       .consent = Consent(credit, now + kBound),
       .navigation = false,
       .start_by = now + kStartWithin,
       .bound = now + kBound},
      now);
}

Consent UserAsks::redirect(Clock::time_point now) {
  drop_ended(now);
  if (lost_track_ || std::count_if(asks_.begin(), asks_.end(), waiting) != 1) return {};
  return std::find_if(asks_.begin(), asks_.end(), waiting)->consent;
}

bool UserAsks::take_download(const std::string& url, Clock::time_point now) {
  drop_ended(now);
  const auto for_url = [&](const Ask& ask) { return ask.url == url; };
  // A voided ask for the same address gives way to a live one: a page's own download of
  // the address voids every ask for it first.
  auto ask = std::find_if(asks_.begin(), asks_.end(),
                          [&](const Ask& a) { return for_url(a) && a.consent.live(now); });
  if (ask == asks_.end()) ask = std::find_if(asks_.begin(), asks_.end(), for_url);
  if (ask == asks_.end()) return false;
  const Consent consent = ask->consent;
  asks_.erase(ask);
  return consent.spend(now);
}

void UserAsks::page_committed() {
  asks_.clear();
  lost_track_ = false;
}

void UserAsks::add(Ask ask, Clock::time_point now) {
  if (asks_.size() >= kMost) {
    const auto buys_nothing = [&](const Ask& a) { return !a.consent.live(now); };
    const auto held = [&](const std::shared_ptr<InputCredit>& credit, const Ask* besides) {
      return std::any_of(asks_.begin(), asks_.end(), [&](const Ask& a) {
        return &a != besides && a.consent.credit() == credit;
      });
    };
    // What gives way, in turn: an ask that buys nothing; then, between asks that all buy
    // something, one whose input another kept ask still serves (the frames one click
    // started, say), the new one first; then the oldest.
    auto gives_way = std::find_if(asks_.begin(), asks_.end(), buys_nothing);
    if (gives_way == asks_.end() && !buys_nothing(ask) && !held(ask.consent.credit(), nullptr)) {
      gives_way = std::find_if(asks_.begin(), asks_.end(),
                               [&](const Ask& a) { return held(a.consent.credit(), &a); });
      if (gives_way == asks_.end()) gives_way = asks_.begin();
    }
    if (gives_way == asks_.end()) {
      lost_track_ = lost_track_ || waiting(ask);
      return;
    }
    lost_track_ = lost_track_ || waiting(*gives_way);
    asks_.erase(gives_way);
  }
  asks_.push_back(std::move(ask));
}

void UserAsks::drop_ended(Clock::time_point now) {
  // A loading ask ends with its load only: past the bound its credit buys nothing, but it
  // still waits.
  std::erase_if(asks_, [&](const Ask& ask) {
    return (ask.stage == Stage::Starting && now > ask.start_by) ||
           (ask.stage == Stage::Downloading && now > ask.bound);
  });
}

UserAsks::Ask* UserAsks::following(Load load) {
  auto ask = std::find_if(asks_.begin(), asks_.end(), [&](const Ask& a) {
    return a.stage != Stage::Starting && a.load == load;
  });
  return ask == asks_.end() ? nullptr : &*ask;
}

}  // namespace morvane
