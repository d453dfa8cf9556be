#include "util/guarded_thread.h"

#include <pthread.h>

#include <utility>

#include "util/guarded.h"

namespace morvane {

std::thread start_thread(std::string name, std::function<void()> body) {
  return std::thread([name = std::move(name), body = std::move(body)] {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    run_guarded(name, body);
  });
}

bool start_detached_thread(std::string name, std::function<void()> body) noexcept {
  // The caller decides whether a missing thread is worth a word.
  try {
    start_thread(std::move(name), std::move(body)).detach();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace morvane
