#pragma once
// Work handed to the GTK thread through GLib's main context crosses under a lock that
// ThreadSanitizer cannot see (GMutex is a bare futex). A build with it is told of each
// hand-off, so that what the handing thread wrote before counts as visible to the work;
// elsewhere these do nothing.

#include "platform/sanitizer_build.h"

#ifdef MORVANE_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace morvane {

// Called by the handing thread just before the work (identified by its address) leaves it.
inline void announce_hand_off(void* work) {
#ifdef MORVANE_TSAN
  __tsan_release(work);
#else
  (void)work;
#endif
}

// Called on the GTK thread before the work runs or is destroyed.
inline void accept_hand_off(void* work) {
#ifdef MORVANE_TSAN
  __tsan_acquire(work);
#else
  (void)work;
#endif
}

}  // namespace morvane
