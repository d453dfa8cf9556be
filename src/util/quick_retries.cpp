/*
 * Drops times at least one span old, then admits a retry only while fewer than max remain.
 */
#include "util/quick_retries.h"

namespace morvane {

bool QuickRetries::take(Clock::time_point now) {
  while (!taken_.empty() && now - taken_.front() >= span_) taken_.pop_front();
  if (taken_.size() >= max_) return false;
  taken_.push_back(now);
  return true;
}

}  // namespace morvane
