#pragma once
// The two process-wide flags of the account sign-in hand-off.

#include <atomic>

namespace morvane {

// True exactly while one sign-in owns the browser hand-off (claimed by exchange).
extern std::atomic<bool> sign_in_in_progress;
// Set by the cancel_login command; cleared only when a hand-off is claimed; read once
// per poll cycle.
extern std::atomic<bool> sign_in_cancel_requested;

}  // namespace morvane
