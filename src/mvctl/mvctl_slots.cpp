/*
 * Holds two process-wide locked slots, each a function-local static created empty on first use.
 */
#include "mvctl/mvctl_slots.h"

namespace morvane {

Locked<std::shared_ptr<ChildProcess>>& sidecar_child_pid() {
  static Locked<std::shared_ptr<ChildProcess>> slot;
  return slot;
}

Locked<std::string>& mvctl_language_slot() {
  static Locked<std::string> slot;
  return slot;
}

}  // namespace morvane
