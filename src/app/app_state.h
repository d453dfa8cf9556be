#pragma once
// The launcher's managed state, shared by the IPC threads, the tasks and the main thread.
// Each optional field has its own lock; code takes one lock at a time, except that the
// status computation writes last_error while holding pending_start.

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace morvane {

template <class T>
class Locked {
 public:
  // Runs fn with the value under the lock and returns what fn returns.
  template <class Fn>
  auto with(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(value_);
  }
  T get() {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  // Reads and empties the slot in one hold of the lock.
  T take() {
    std::lock_guard lock(mutex_);
    T out = std::move(value_);
    value_ = T{};
    return out;
  }

 private:
  std::mutex mutex_;
  T value_{};
};

struct AppState {
  Locked<std::optional<std::string>> current_op;
  Locked<std::optional<std::string>> last_error;
  Locked<std::optional<std::chrono::steady_clock::time_point>> pending_start;
  std::atomic<bool> shutdown_handled{false};
};

}  // namespace morvane
