#pragma once
// The settings editor: the control panel changes a few server settings through mvctl and
// the launcher's own settings (the variables passed to mvctl, the system-proxy choice) in
// one request. Every check runs before anything is touched.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/settings_file.h"
#include "util/result.h"

namespace morvane {

class App;

struct ConfigChange {
  std::string key;       // one of kConfigKeys, compared exactly
  nlohmann::json value;  // any JSON value; config_value_text decides what mvctl gets
};

struct SaveSettingsReply {
  std::vector<std::string> warnings;  // the "sysconfig set" runs' warnings, in run order
  bool restarted = false;
};

// Names the launcher sets for mvctl and the server itself; compared with the trimmed name
// ignoring ASCII case.
inline constexpr const char* kReservedEnvNames[] = {
    "PATH",       "VIRTUAL_ENV",           "PYTHONHOME",
    "PYTHONPATH", "MORVANE_HOME",          "MORVANE_DATA_ROOT",
    "API__PORT",  "UV_PYTHON_INSTALL_DIR", "UV_CACHE_DIR"};

// The key and the text mvctl gets for the value: a string as it is, "true"/"false",
// a number as plain decimal text ("30.0", "1.5", "0.000001"); null, arrays and objects
// fail with "only text, true/false and numbers can be set here".
Result<std::pair<std::string, std::string>> config_value_text(const ConfigChange& change);

// The environment list to store: names trimmed of white characters, entries with an empty
// name dropped, order and repeats kept, values as sent. Fails with
// "invalid environment variable name: {}" or
// "{} is managed by Morvane Desktop and cannot be overridden", or when a variable or all of
// them together would be too long to pass to a child process, with a text naming the
// variable.
Result<std::vector<EnvVar>> validated_env(const std::vector<EnvVar>& env);

// The save: checks (keys, environment, values, installed, busy) that change nothing when
// they fail; then, holding current_op as "configure", stores the environment list and the
// proxy choice, runs "sysconfig set" for each change, restarts a healthy server when asked
// ("restart" in current_op meanwhile), reports "configure", clears current_op and emits
// "status". A failure of the work steps skips the rest and is the result.
Result<SaveSettingsReply> save_settings(App& app, const std::vector<ConfigChange>& changes,
                                        const std::vector<EnvVar>& env,
                                        std::optional<bool> pass_system_proxy, bool restart);

// {"warnings": [...], "restarted": bool}, in that order.
nlohmann::ordered_json serialize_save_settings_reply(const SaveSettingsReply& reply);

}  // namespace morvane
