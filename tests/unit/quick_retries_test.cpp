// Automatic retries of a failure that comes back at once stop after a few, until time has
// passed or the user starts again.

#include "util/quick_retries.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using std::chrono::seconds;

TEST(QuickRetries, AFewInASpanThenNoneUntilTheOldestLeavesItOrAReset) {
  QuickRetries retries(3, seconds(60));
  const auto start = QuickRetries::Clock::time_point{} + seconds(1000);
  EXPECT_TRUE(retries.take(start));
  EXPECT_TRUE(retries.take(start + seconds(1)));
  EXPECT_TRUE(retries.take(start + seconds(2)));
  EXPECT_FALSE(retries.take(start + seconds(3)));
  // Refusals take nothing: the first retry leaves the span 60 s after it was taken.
  EXPECT_FALSE(retries.take(start + seconds(59)));
  EXPECT_TRUE(retries.take(start + seconds(60)));
  EXPECT_FALSE(retries.take(start + seconds(60)));

  retries.reset();
  EXPECT_TRUE(retries.take(start + seconds(61)));
}

}  // namespace
}  // namespace morvane
