/*
 * Provides two process-wide locked slots as function-local statics, each constructed on its first
 * use.
 */
#include "server/migrate_slots.h"

namespace morvane {

Locked<std::optional<std::string>>& migrate_from_slot() {
  static Locked<std::optional<std::string>> slot;
  return slot;
}

Locked<std::optional<std::string>>& migrate_driver_slot() {
  static Locked<std::optional<std::string>> slot;
  return slot;
}

}  // namespace morvane
