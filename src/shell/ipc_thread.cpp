/*
 * Runs queued work items one at a time on a single thread, in push order. push and the destructor
 * share the queue and the stopping flag under one mutex.
 */
#include "shell/ipc_thread.h"

#include "util/guarded.h"
#include "util/guarded_thread.h"

namespace morvane {

IpcThread::IpcThread() : thread_(start_thread("ipc", [this] { loop(); })) {}

IpcThread::~IpcThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  thread_.join();
}

void IpcThread::push(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  ready_.notify_one();
}

void IpcThread::loop() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Returns only when stopping and the queue is empty, so work pushed before destruction still
      // runs.
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // A fault in one request ends that request, not the thread.
    run_guarded("an IPC request", work);
  }
}

}  // namespace morvane
