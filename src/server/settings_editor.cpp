#include "server/settings_editor.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include <fmt/format.h>

#include "app/app.h"
#include "mvctl/streaming_runner.h"
#include "server/config_values.h"
#include "server/deployment.h"
#include "server/health_probe.h"
#include "server/home.h"
#include "server/status.h"
#include "telemetry/telemetry.h"
#include "util/guarded.h"
#include "util/number_text.h"
#include "util/scope_exit.h"
#include "util/text.h"

namespace morvane {
namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool valid_env_name(std::string_view name) {
  if (name.empty() || !(name[0] == '_' || ascii_letter(name[0]))) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return c == '_' || ascii_letter(c) || ascii_digit(c); });
}

// What the system passes to a child process: one "NAME=value" text with its terminating
// NUL of at most 128 KiB (larger ones fail the process start with "Argument list too
// long"), and all of them together within the room beside the inherited environment and
// the arguments. A stored variable beyond these would fail every later mvctl run.
constexpr std::size_t kMaxEnvEntryBytes = 128 * 1024 - 1;
constexpr std::size_t kMaxEnvTotalBytes = 1024 * 1024;

Result<void> check_env_sizes(const std::vector<EnvVar>& env) {
  std::size_t total = 0;
  for (const EnvVar& entry : env) {
    const std::size_t size = entry.name.size() + 1 + entry.value.size();
    if (size > kMaxEnvEntryBytes) {
      return fail(fmt::format(
          "environment variable {} is too long to pass to mvctl: {} bytes with its name, at "
          "most {}",
          entry.name, size, kMaxEnvEntryBytes));
    }
    total += size + 1;
    if (total > kMaxEnvTotalBytes) {
      return fail(fmt::format(
          "environment variable {} does not fit: the variables up to it come to {} bytes, at "
          "most {} can be passed to mvctl",
          entry.name, total, kMaxEnvTotalBytes));
    }
  }
  return {};
}

bool reserved_env_name(std::string_view name) {
  return std::any_of(std::begin(kReservedEnvNames), std::end(kReservedEnvNames),
                     [&](const char* reserved) { return ascii_iequal(name, reserved); });
}

Result<void> check_keys(const std::vector<ConfigChange>& changes) {
  for (const ConfigChange& change : changes) {
    if (std::find(kConfigKeys.begin(), kConfigKeys.end(), change.key) == kConfigKeys.end()) {
      return fail(fmt::format("{} cannot be changed here", excerpt(change.key)));
    }
  }
  return {};
}

// Appends the string elements of data.warnings, when data has such an array.
void collect_warnings(const nlohmann::json& data, std::vector<std::string>& warnings) {
  if (!data.is_object()) return;
  auto it = data.find("warnings");
  if (it == data.end() || !it->is_array()) return;
  for (const auto& element : *it) {
    if (element.is_string()) warnings.push_back(element.get<std::string>());
  }
}

// Steps that run holding current_op; the first failure ends them.
Result<SaveSettingsReply> apply(App& app,
                                const std::vector<std::pair<std::string, std::string>>& pairs,
                                std::vector<EnvVar> env, std::optional<bool> pass_system_proxy,
                                bool restart) {
  DesktopSettings settings = load_settings(app);
  settings.env = std::move(env);
  // No choice sent keeps the stored one.
  if (pass_system_proxy) settings.pass_system_proxy = *pass_system_proxy;
  if (auto stored = store_settings(app, settings); !stored) return fail(stored.error());

  // Each value is an argument of its own, never part of a command line: whatever it holds,
  // mvctl receives it as the value of its key.
  const std::string dir = desktop_instance_dir().native();
  SaveSettingsReply reply;
  for (const auto& [key, text] : pairs) {
    auto data = run_mvctl_streaming(app, "configure",
                                    {"sysconfig", "set", key, text, "--dir", dir, "--yes"});
    if (!data) return fail(data.error());
    collect_warnings(*data, reply.warnings);
  }

  if (restart) {
    auto record = read_deployment_file(desktop_instance_dir());
    if (record && probe_health(record->port)) {
      app.state().current_op.set(std::string("restart"));
      auto restarted = run_mvctl_streaming(app, "restart", mvctl_args("restart"));
      if (!restarted) return fail(restarted.error());
      app.state().pending_start.set(std::chrono::steady_clock::now());
      reply.restarted = true;
    }
  }
  return reply;
}

}  // namespace

Result<std::pair<std::string, std::string>> config_value_text(const ConfigChange& change) {
  const nlohmann::json& value = change.value;
  if (value.is_string()) return std::pair{change.key, value.get<std::string>()};
  if (value.is_boolean())
    return std::pair{change.key, std::string(value.get<bool>() ? "true" : "false")};
  if (value.is_number()) return std::pair{change.key, plain_decimal(value.get<double>())};
  return fail("only text, true/false and numbers can be set here");
}

Result<std::vector<EnvVar>> validated_env(const std::vector<EnvVar>& env) {
  std::vector<EnvVar> out;
  for (const EnvVar& entry : env) {
    const std::string name(trim_white(entry.name));
    if (name.empty()) continue;
    if (!valid_env_name(name))
      return fail(fmt::format("invalid environment variable name: {}", excerpt(name)));
    if (reserved_env_name(name)) {
      return fail(fmt::format("{} is managed by Morvane Desktop and cannot be overridden", name));
    }
    out.push_back({name, entry.value});
  }
  if (auto sizes = check_env_sizes(out); !sizes) return fail(sizes.error());
  return out;
}

Result<SaveSettingsReply> save_settings(App& app, const std::vector<ConfigChange>& changes,
                                        const std::vector<EnvVar>& env,
                                        std::optional<bool> pass_system_proxy, bool restart) {
  if (auto keys = check_keys(changes); !keys) return fail(keys.error());
  auto checked_env = validated_env(env);
  if (!checked_env) return fail(checked_env.error());
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const ConfigChange& change : changes) {
    auto pair = config_value_text(change);
    if (!pair) return fail(pair.error());
    pairs.push_back(std::move(*pair));
  }
  if (!read_deployment_file(desktop_instance_dir())) return fail("Morvane is not installed");
  auto busy =
      app.state().current_op.with([](std::optional<std::string>& op) -> std::optional<std::string> {
        if (op) return *op;
        op = "configure";
        return std::nullopt;
      });
  if (busy) return fail(fmt::format("busy: {}", *busy));

  const std::uint64_t env_count = checked_env->size();
  Result<SaveSettingsReply> result = fail("");
  {
    // The slot comes free however this block ends, before the status is computed.
    const ScopeExit free_slot([&] { app.state().current_op.set(std::nullopt); });
    // A fault inside (no thread for the restart's mvctl, no memory) fails the save.
    try {
      result = apply(app, pairs, std::move(*checked_env), pass_system_proxy, restart);
    } catch (const std::exception& fault) {
      result = fail(fault.what());
    }
    // Telemetry is best effort: its fault changes neither the answer nor the slot.
    run_guarded("the telemetry of a save", [&] {
      std::vector<std::string> changed_keys;
      for (const ConfigChange& change : changes) changed_keys.push_back(change.key);
      track(app,
            configure_event(changed_keys, env_count,
                            result ? std::nullopt : std::optional<std::string>(result.error())));
    });
  }
  emit_status(app, compute_status(app));
  return result;
}

nlohmann::ordered_json serialize_save_settings_reply(const SaveSettingsReply& reply) {
  nlohmann::ordered_json out;
  out["warnings"] = reply.warnings;
  out["restarted"] = reply.restarted;
  return out;
}

}  // namespace morvane
