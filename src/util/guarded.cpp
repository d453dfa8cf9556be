/*
 * Prints one fault line; the %.*s precision prints views that have no terminating NUL.
 */
#include "util/guarded.h"

#include <cstdio>

namespace morvane {

void log_fault(std::string_view where, std::string_view what) noexcept {
  std::fprintf(stderr, "%.*s failed: %.*s\n", static_cast<int>(where.size()), where.data(),
               static_cast<int>(what.size()), what.data());
}

}  // namespace morvane
