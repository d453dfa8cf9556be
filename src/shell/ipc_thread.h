#pragma once
// The thread on which the shell hands the page's IPC requests to the dispatcher, so that
// a slow command never holds the GTK thread. Requests run one after another, in order.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace morvane {

class IpcThread {
 public:
  IpcThread();
  ~IpcThread();
  void push(std::function<void()> work);

 private:
  void loop();
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace morvane
