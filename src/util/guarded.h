#pragma once
// Entry points from the event loop and from threads run their work through these. An
// exception that left them would end the process (GLib's callers are C code, and a thread
// that ends by one calls std::terminate), so it is logged to standard error instead and
// goes no further.

#include <exception>
#include <string_view>
#include <utility>

namespace morvane {

// "{where} failed: {what}" on standard error.
void log_fault(std::string_view where, std::string_view what) noexcept;

// The work's result, or `fallback` when it threw.
template <class T, class Work>
T run_guarded_or(std::string_view where, T fallback, Work&& work) noexcept {
  try {
    return std::forward<Work>(work)();
  } catch (const std::exception& fault) {
    log_fault(where, fault.what());
  } catch (...) {
    log_fault(where, "an unknown exception");
  }
  return fallback;
}

template <class Work>
void run_guarded(std::string_view where, Work&& work) noexcept {
  run_guarded_or(where, false, [&] {
    std::forward<Work>(work)();
    return true;
  });
}

}  // namespace morvane
