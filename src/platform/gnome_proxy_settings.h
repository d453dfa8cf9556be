#pragma once
// The GNOME desktop's proxy settings (org.gnome.system.proxy through GSettings) in the
// registry's three values. Stands in for the registry query on Linux.

#include <chrono>

#include "platform/proxy_values.h"

namespace morvane {

// Manual mode turns the proxy on; the http, https and socks hosts (with a port) form the
// per-protocol server list; ignore-hosts forms the bypass list. No schema installed, a read
// that fails, or one that takes longer than the limit gives no values.
ProxyValues read_gnome_proxy_values(std::chrono::milliseconds limit);

}  // namespace morvane
