/*
 * Paces a window's print dialogs: closing one sets the earliest time for the next, and the wait
 * doubles with each dialog since the last page commit.
 */
#include "app/print_pacing.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr std::chrono::seconds kFirstWait{2};
constexpr std::chrono::seconds kLongestWait{32};

// The wait after the n-th dialog (n >= 1) of a page.
std::chrono::seconds wait_after(int dialogs) {
  std::chrono::seconds wait = kFirstWait;
  // Dialogs 1 to 5 give 2, 4, 8, 16 and 32 seconds; from the sixth on the cap keeps it at 32.
  for (int n = 1; n < dialogs && wait < kLongestWait; ++n) wait *= 2;
  return wait;
}

}  // namespace

bool PrintPacing::may_show(Clock::time_point now) const { return !open_ && now >= not_before_; }

void PrintPacing::shown() {
  open_ = true;
  ++dialogs_;
}

void PrintPacing::closed(Clock::time_point now) {
  open_ = false;
  // A page committed while a dialog was open leaves the count at 0, which still waits two seconds.
  not_before_ = now + wait_after(std::max(dialogs_, 1));
}

void PrintPacing::page_committed() { dialogs_ = 0; }

}  // namespace morvane
