/*
 * Stands in for pthread_create so tests can make thread starts fail with EAGAIN on every thread
 * except the one that switched refusal on. The flag, the allowed thread and the refusal count sit
 * under one mutex, read by each call and set by the test functions.
 */
#include "thread_start_refusal.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <mutex>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::mutex mutex;
bool refusing = false;
pthread_t allowed_thread;
int refused = 0;

bool refuse_here() {
  std::lock_guard lock(mutex);
  // The thread that switched refusal on still starts threads, and only refused starts are counted.
  if (!refusing || pthread_equal(pthread_self(), allowed_thread)) return false;
  ++refused;
  return true;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) {
  // Looked up once, on the first call: the next definition after this one in symbol search order.
  static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (refuse_here()) return EAGAIN;
  return next(thread, attributes, start, argument);
}

namespace morvane::testing {

void refuse_thread_starts_elsewhere() {
  std::lock_guard lock(mutex);
  refusing = true;
  allowed_thread = pthread_self();
}

void allow_thread_starts() {
  std::lock_guard lock(mutex);
  refusing = false;
}

int refused_thread_starts() {
  std::lock_guard lock(mutex);
  return refused;
}

}  // namespace morvane::testing
