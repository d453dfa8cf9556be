#pragma once
// Tests make the system refuse threads, as it does when it has none to give: the shared
// library built from thread_start_refusal.cpp stands in front of the C library's
// pthread_create (and behind a sanitizer's own, which hands the call on to it).

namespace morvane::testing {

// From now on every thread start asked for on another thread than the calling one fails
// with EAGAIN, until allow_thread_starts().
void refuse_thread_starts_elsewhere();
void allow_thread_starts();

// How many thread starts were refused so far.
int refused_thread_starts();

}  // namespace morvane::testing
