#pragma once
// The current user's proxy settings as the three values the Windows registry holds them in
// (Internet Settings: ProxyEnable, ProxyServer, ProxyOverride), whatever their source.

#include <optional>
#include <string>

namespace morvane {

struct ProxyValues {
  std::optional<std::string> enable;         // "1" or "0x1" when on
  std::optional<std::string> server;         // "host:port" or "http=h:p;https=h:p;socks=h:p"
  std::optional<std::string> override_list;  // bypass entries separated by ";"
};

}  // namespace morvane
