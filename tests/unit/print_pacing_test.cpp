// How often a page may bring up the print dialog.

#include "app/print_pacing.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using namespace std::chrono_literals;
using Clock = PrintPacing::Clock;

// Shows a dialog at `at` and closes it a second later; gives the time it closed.
Clock::time_point dialog(PrintPacing& pacing, Clock::time_point at) {
  EXPECT_TRUE(pacing.may_show(at));
  pacing.shown();
  EXPECT_FALSE(pacing.may_show(at + 500ms));  // one at a time
  pacing.closed(at + 1s);
  return at + 1s;
}

TEST(PrintPacing, EachDismissedDialogHoldsThePageBackLonger) {
  const auto t0 = Clock::time_point{} + 100s;
  PrintPacing pacing;
  EXPECT_TRUE(pacing.may_show(t0));  // a page that has not printed: at once
  auto closed = dialog(pacing, t0);
  for (auto wait : {2s, 4s, 8s, 16s, 32s, 32s}) {
    SCOPED_TRACE(wait.count());
    EXPECT_FALSE(pacing.may_show(closed + wait - 1ms));
    closed = dialog(pacing, closed + wait);
  }
}

TEST(PrintPacing, ANewPageStartsTheCountAgainButNotTheWait) {
  const auto t0 = Clock::time_point{} + 100s;
  PrintPacing pacing;
  auto closed = dialog(pacing, t0);
  closed = dialog(pacing, closed + 2s);
  closed = dialog(pacing, closed + 4s);  // now 8 s
  pacing.page_committed();
  EXPECT_FALSE(pacing.may_show(closed + 7s));
  closed = dialog(pacing, closed + 8s);
  EXPECT_FALSE(pacing.may_show(closed + 1s));
  EXPECT_TRUE(pacing.may_show(closed + 2s));
}

}  // namespace
}  // namespace morvane
