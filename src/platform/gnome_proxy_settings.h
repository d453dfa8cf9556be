#pragma once
// The GNOME desktop's proxy settings (org.gnome.system.proxy through GSettings) in the
// registry's three values. Stands in for the registry query on Linux.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/proxy_values.h"

namespace morvane {

// Manual mode turns the proxy on; the http, https and socks hosts (with a port) form the
// per-protocol server list; ignore-hosts forms the bypass list. No schema installed, a read
// that fails, or one that takes longer than the limit gives no values.
ProxyValues read_gnome_proxy_values(std::chrono::milliseconds limit);

// One protocol's host and port as an entry of the server list. The host may be a name, an
// IPv4 literal, an IPv6 literal (bracketed here), carry its own port (kept), or carry a
// scheme, which it keeps, with the port added to its address unless it has one. Credentials
// before an "@" are kept as they are; the port is judged on the host after them.
std::string gnome_proxy_address(std::string_view host, int port);

}  // namespace morvane
