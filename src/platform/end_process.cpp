#include "platform/end_process.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sanitizer_build.h"

// A build with AddressSanitizer or LeakSanitizer checks for leaks at exit, which _Exit skips.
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
