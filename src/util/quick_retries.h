#pragma once
// A bounded number of automatic retries in a span of time, so that a failure that comes
// back at once is not retried for ever.

#include <chrono>
#include <cstddef>
#include <deque>

namespace morvane {

class QuickRetries {
 public:
  using Clock = std::chrono::steady_clock;

  QuickRetries(std::size_t max, Clock::duration span) : max_(max), span_(span) {}

  // Takes one retry at `now`; false, and nothing taken, when `max` were already taken in
  // the span before `now`.
  bool take(Clock::time_point now);

  // Forgets the retries taken: a new start that the user asked for.
  void reset() { taken_.clear(); }

 private:
  std::size_t max_;
  Clock::duration span_;
  std::deque<Clock::time_point> taken_;
};

}  // namespace morvane
