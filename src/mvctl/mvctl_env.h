#pragma once
// The environment pairs given to every streaming mvctl run, in order.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mvctl/system_proxy.h"
#include "server/settings_file.h"

namespace morvane {

using EnvPairs = std::vector<std::pair<std::string, std::string>>;

// MVCTL_SYSTEM_PROXY=off when the system proxy is not to be passed; else the proxy
// variables (upper then lower case) and NO_PROXY/no_proxy when the system has a proxy; then
// the user's variables as stored; then MVCTL_LANG when a language is set. read_proxy is
// called only when the proxy is to be passed.
EnvPairs build_mvctl_env(std::optional<bool> pass_system_proxy,
                         const std::function<SystemProxy()>& read_proxy,
                         const std::vector<EnvVar>& user_env, const std::string& language);

}  // namespace morvane
