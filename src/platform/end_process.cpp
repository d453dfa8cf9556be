#include "platform/end_process.h"

#include <cstdio>
#include <cstdlib>

// A build with AddressSanitizer or LeakSanitizer checks for leaks at exit, which _Exit skips.
#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define MORVANE_LEAK_CHECKED 1
#endif
#endif

#ifdef MORVANE_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace morvane {

void end_process_now(int code) {
  std::fflush(nullptr);
#ifdef MORVANE_LEAK_CHECKED
  // Ends the process with the sanitizer's status when memory leaked.
  __lsan_do_leak_check();
#endif
  std::_Exit(code);
}

}  // namespace morvane
