/*
 * Defines the two process-wide sign-in flags, both starting false.
 */
#include "session/sign_in_flags.h"

namespace morvane {

std::atomic<bool> sign_in_in_progress{false};
std::atomic<bool> sign_in_cancel_requested{false};

}  // namespace morvane
