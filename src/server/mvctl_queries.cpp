/*
 * Wraps mvctl runs for the control panel: an update check through a dry-run upgrade, the instance
 * list filtered to migration sources, and a dry-run migration plan. Each one runs mvctl through
 * run_mvctl_streaming and turns a failed run into a failed Result. The update reply is read into
 * an UpdateCheck, which is serialized separately for the page.
 */
#include "server/mvctl_queries.h"

#include "mvctl/streaming_runner.h"
#include "server/home.h"
#include "server/migration_source.h"
#include "telemetry/telemetry.h"

namespace morvane {
namespace {

// Gives a string member, or nothing when data is not an object or the member is missing or not a
// string.
std::optional<std::string> text_member(const nlohmann::json& data, const char* key) {
  if (!data.is_object()) return std::nullopt;
  const auto value = data.find(key);
  if (value == data.end() || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

UpdateCheck read_update_check(const nlohmann::json& data) {
  UpdateCheck check;
  check.current = text_member(data, "source_version");
  check.latest = text_member(data, "latest_version");
  // Falls back only when latest_version is absent or not a string; for example {source_version
  // "1.2", target_version "1.3"} gives latest "1.3" and available true.
  if (!check.latest) check.latest = text_member(data, "target_version");
  // Any difference counts: mvctl decides what is newer.
  check.available = check.current && check.latest && *check.current != *check.latest;
  return check;
}

nlohmann::ordered_json serialize_update_check(const UpdateCheck& check) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["current"] = check.current ? nlohmann::ordered_json(*check.current) : nullptr;
  out["latest"] = check.latest ? nlohmann::ordered_json(*check.latest) : nullptr;
  out["available"] = check.available;
  return out;
}

Result<UpdateCheck> check_update(App& app) {
  std::vector<std::string> args = mvctl_args("upgrade");
  args.push_back("--dry-run");
  auto data = run_mvctl_streaming(app, "check_update", std::move(args));
  // Telemetry goes out on both paths, carrying the error text only on failure, before the result
  // returns.
  track(app, check_update_event(data ? std::nullopt : std::optional(data.error())));
  if (!data) return fail(data.error());
  return read_update_check(*data);
}

Result<nlohmann::json> list_instances(App& app) {
  auto data = run_mvctl_streaming(app, "list", {"list"});
  if (!data) return fail(data.error());
  const std::filesystem::path desktop_dir = desktop_instance_dir();
  nlohmann::json kept = nlohmann::json::array();
  // A successful run whose data has no instances array gives an empty list, not a failure.
  if (!data->is_object()) return kept;
  const auto instances = data->find("instances");
  if (instances == data->end() || !instances->is_array()) return kept;
  for (const auto& instance : *instances) {
    if (filter_migration_source(instance, desktop_dir)) kept.push_back(instance);
  }
  return kept;
}

Result<nlohmann::json> migrate_plan(App& app, const std::string& from) {
  return run_mvctl_streaming(
      app, "migrate_plan",
      {"migrate", "--from", from, "--to", desktop_instance_dir().string(), "--dry-run"});
}

}  // namespace morvane
