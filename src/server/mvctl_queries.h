#pragma once
// Questions the control panel asks mvctl: is an update available, which instances could be
// migrated, what would a migration do. None takes or reads current_op, so they run beside
// an operation and beside each other.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace morvane {

class App;

struct UpdateCheck {
  std::optional<std::string> current;
  std::optional<std::string> latest;
  bool available = false;
};

// current: data.source_version; latest: data.latest_version, else data.target_version (each
// only as a JSON string); available when both are there and differ as texts.
UpdateCheck read_update_check(const nlohmann::json& data);
// {current, latest, available} in that order, absent texts as null.
nlohmann::ordered_json serialize_update_check(const UpdateCheck& check);

// The dry-run upgrade of the desktop instance; reports "check_update" before answering.
Result<UpdateCheck> check_update(App& app);

// mvctl's instances that may be offered as a migration source, in its order, unchanged.
Result<nlohmann::json> list_instances(App& app);

// The dry-run migration from `from` (passed as it is, also when empty): mvctl's data.
Result<nlohmann::json> migrate_plan(App& app, const std::string& from);

}  // namespace morvane
