#pragma once
// Work for the GTK thread from any thread. GTK and WebKit are called on that thread only.

#include <exception>
#include <functional>
#include <future>
#include <thread>

namespace morvane {

class MainThread {
 public:
  // The constructing thread is the GTK thread.
  MainThread() : id_(std::this_thread::get_id()) {}

  bool is_current() const { return std::this_thread::get_id() == id_; }

  // Runs `work` on the GTK thread: at once when called there, else from the event loop.
  void post(std::function<void()> work) const;

  // Runs `work` on the GTK thread and waits for its result.
  template <class T>
  T call(std::function<T()> work) const {
    if (is_current()) return work();
    std::promise<T> promise;
    auto result = promise.get_future();
    // A fault reaches the waiting caller rather than the event loop.
    post([&] {
      try {
        promise.set_value(work());
      } catch (...) {
        promise.set_exception(std::current_exception());
      }
    });
    return result.get();
  }

 private:
  std::thread::id id_;
};

}  // namespace morvane
