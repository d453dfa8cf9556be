/*
 * Queues requests, merging identical waiting ones, and runs them one at a time on its own thread,
 * handing each result to every merged reply.
 */
#include "app/beside_lane.h"

#include "util/guarded.h"
#include "util/guarded_thread.h"

namespace morvane {

BesideLane::BesideLane(Run run)
    : run_(std::move(run)), thread_(start_thread("ipc-beside", [this] { loop(); })) {}

BesideLane::~BesideLane() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  thread_.join();
}

void BesideLane::push(std::string command, IpcPayload payload, IpcReply reply) {
  {
    std::lock_guard lock(mutex_);
    // Only entries the loop has not yet taken are merged, and only when command, bytes flag and
    // value match and neither has repeated parts.
    for (Waiting& waiting : waiting_) {
      if (waiting.command == command && waiting.payload.is_bytes == payload.is_bytes &&
          waiting.payload.value == payload.value && waiting.payload.repeated.empty() &&
          payload.repeated.empty()) {
        waiting.replies.push_back(std::move(reply));
        return;
      }
    }
    waiting_.push_back({std::move(command), std::move(payload), {}});
    waiting_.back().replies.push_back(std::move(reply));
  }
  ready_.notify_one();
}

void BesideLane::loop() {
  for (;;) {
    Waiting next;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      // On stopping, the queue is still drained: the loop returns only once it is empty.
      if (waiting_.empty()) return;
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // A fault in one request ends that request, not the lane.
    run_guarded("an IPC request", [&] {
      run_(next.command, next.payload,
           [replies = std::move(next.replies)](Result<IpcValue> result) {
             for (const IpcReply& reply : replies) reply(result);
           });
    });
  }
}

}  // namespace morvane
