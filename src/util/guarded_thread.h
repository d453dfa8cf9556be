#pragma once
// Every thread of ours starts through these. The body runs guarded (util/guarded.h) under
// the thread's name, so that no exception leaves a thread entry: a thread that ends by one
// calls std::terminate, and the launcher would end without its exit step.

#include <functional>
#include <string>
#include <thread>

namespace morvane {

// Starts `body` on a joinable thread named `name` (the system keeps 15 characters); a fault
// in the body is logged under that name ("{name} failed: {what}") and ends that thread only.
// Throws std::system_error when the system gives no thread, as std::thread does.
std::thread start_thread(std::string name, std::function<void()> body);

// The same, detached. False when no thread could be started (nothing is logged): the body
// is dropped unrun.
bool start_detached_thread(std::string name, std::function<void()> body) noexcept;

}  // namespace morvane
