#include "server/mvctl_version_cache.h"

#include <atomic>

namespace morvane {
namespace {
// Written once, read lock-free: the pointer is published after the text is complete.
std::atomic<const std::string*> cached{nullptr};
}  // namespace

void set_mvctl_version(std::string version) {
  auto* text = new std::string(std::move(version));
  const std::string* expected = nullptr;
  if (!cached.compare_exchange_strong(expected, text, std::memory_order_acq_rel)) delete text;
}

std::optional<std::string> mvctl_version() {
  const std::string* text = cached.load(std::memory_order_acquire);
  if (text == nullptr) return std::nullopt;
  return *text;
}

}  // namespace morvane
