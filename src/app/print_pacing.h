#pragma once
// How often a window's page may bring up the print dialog, which is modal for its window.
// Each print dialog that has closed holds the page's next ones back for a while, as
// browsers throttle scripted prints: two seconds after the first, twice as long after each
// further one, up to 32 seconds. A new page in the window starts the count again, but a
// wait already running is not cut short, so a page cannot buy itself a fresh dialog by
// loading itself again. Nothing is shown while a dialog is open.

#include <chrono>

namespace morvane {

class PrintPacing {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether a print may show its dialog now.
  bool may_show(Clock::time_point now = Clock::now()) const;
  // A print dialog has come up, and has gone again.
  void shown();
  void closed(Clock::time_point now = Clock::now());
  // A new page committed in the window.
  void page_committed();

 private:
  int dialogs_ = 0;
  bool open_ = false;
  Clock::time_point not_before_{};
};

}  // namespace morvane
