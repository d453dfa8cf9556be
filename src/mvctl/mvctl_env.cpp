/*
 * Builds mvctl's environment in order: the proxy switch or the proxy variables, then the user's
 * variables, then MVCTL_LANG. Only pass_system_proxy set to false turns the proxy off; when it is
 * unset, the system proxy is read.
 */
#include "mvctl/mvctl_env.h"

#include <algorithm>

#include "util/text.h"

namespace morvane {
namespace {

void append_proxy_pairs(EnvPairs& env, const SystemProxy& proxy) {
  // HTTP and HTTPS each stand in for the other when missing. With only https set, HTTP_PROXY and
  // HTTPS_PROXY get the same value. The SOCKS proxy goes only to ALL_PROXY.
  const auto http = proxy.http ? proxy.http : proxy.https;
  const auto https = proxy.https ? proxy.https : proxy.http;
  const std::pair<const char*, const std::optional<std::string>*> pairs[] = {
      {"HTTP_PROXY", &http}, {"HTTPS_PROXY", &https}, {"ALL_PROXY", &proxy.socks}};
  for (const auto& [name, value] : pairs) {
    if (!*value) continue;
    env.emplace_back(name, **value);
    env.emplace_back(ascii_lower(name), **value);
  }

  std::vector<std::string> no_proxy = {"localhost", "127.0.0.1", "::1"};
  for (const auto& entry : proxy.bypass) {
    if (entry.empty() || std::find(no_proxy.begin(), no_proxy.end(), entry) != no_proxy.end()) {
      continue;
    }
    no_proxy.push_back(entry);
  }
  std::string joined;
  for (const auto& entry : no_proxy) joined += (joined.empty() ? "" : ",") + entry;
  env.emplace_back("NO_PROXY", joined);
  env.emplace_back("no_proxy", joined);
}

}  // namespace

EnvPairs build_mvctl_env(std::optional<bool> pass_system_proxy,
                         const std::function<SystemProxy()>& read_proxy,
                         const std::vector<EnvVar>& user_env, const std::string& language) {
  EnvPairs env;
  if (pass_system_proxy == false) {
    env.emplace_back("MVCTL_SYSTEM_PROXY", "off");
  } else {
    const SystemProxy proxy = read_proxy();
    // With no proxy on the system, NO_PROXY is not set either.
    if (proxy.http || proxy.https || proxy.socks) append_proxy_pairs(env, proxy);
  }
  for (const auto& var : user_env) env.emplace_back(var.name, var.value);
  if (!language.empty()) env.emplace_back("MVCTL_LANG", language);
  return env;
}

}  // namespace morvane
