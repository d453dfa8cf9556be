#include "platform/gnome_proxy_settings.h"

#include <gio/gio.h>

#include <algorithm>
#include <future>
#include <memory>
#include <vector>

#include "util/guarded_thread.h"

namespace morvane {
namespace {

constexpr const char* kSchema = "org.gnome.system.proxy";

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, Unref>;

std::string take_string(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Characters that would change the meaning of the registry-style lists.
bool fits_list(const std::string& text) {
  return !text.empty() && text.find_first_of(";= \t\r\n") == std::string::npos;
}

Settings child_settings(GSettingsSchemaSource* source, const char* suffix) {
  std::string id = std::string(kSchema) + "." + suffix;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, id.c_str(), TRUE);
  if (schema == nullptr) return nullptr;
  Settings settings(g_settings_new_full(schema, nullptr, nullptr));
  g_settings_schema_unref(schema);
  return settings;
}

// A host (name, IPv4 or IPv6 literal, bracketed or not) with the port, unless it has its
// own port already.
std::string host_with_port(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  if (host.starts_with('[')) {
    const bool own_port = host.find("]:") != std::string_view::npos;
    return own_port ? std::string(host) : std::string(host) + suffix;
  }
  const auto colons = std::count(host.begin(), host.end(), ':');
  if (colons == 0) return std::string(host) + suffix;
  if (colons == 1) return std::string(host);
  return "[" + std::string(host) + "]" + suffix;  // an IPv6 literal
}

// The same after any credentials ("user:secret@"), which are kept and not looked at: their
// ":" is no port. The last "@" ends them, as in a URL.
std::string with_port(std::string_view address, int port) {
  const auto at = address.rfind('@');
  const std::string_view credentials =
      at == std::string_view::npos ? std::string_view() : address.substr(0, at + 1);
  return std::string(credentials) + host_with_port(address.substr(credentials.size()), port);
}

ProxyValues read_values() {
  ProxyValues values;
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return values;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
  if (schema == nullptr) return values;
  const bool complete = g_settings_schema_has_key(schema, "mode") &&
                        g_settings_schema_has_key(schema, "ignore-hosts");
  Settings proxy(complete ? g_settings_new_full(schema, nullptr, nullptr) : nullptr);
  g_settings_schema_unref(schema);
  if (!proxy) return values;

  const std::string mode = take_string(g_settings_get_string(proxy.get(), "mode"));
  values.enable = mode == "manual" ? "1" : "0";

  std::string server;
  for (const char* protocol : {"http", "https", "socks"}) {
    Settings settings = child_settings(source, protocol);
    if (!settings) continue;
    std::string host = take_string(g_settings_get_string(settings.get(), "host"));
    const int port = g_settings_get_int(settings.get(), "port");
    if (!fits_list(host) || port <= 0 || port > 65535) continue;
    if (!server.empty()) server += ";";
    server += std::string(protocol) + "=" + gnome_proxy_address(host, port);
  }
  values.server = server;

  std::string bypass;
  gchar** hosts = g_settings_get_strv(proxy.get(), "ignore-hosts");
  for (gchar** host = hosts; host != nullptr && *host != nullptr; ++host) {
    std::string entry = *host;
    if (entry.find(';') != std::string::npos) continue;
    if (!bypass.empty()) bypass += ";";
    bypass += entry;
  }
  g_strfreev(hosts);
  values.override_list = bypass;
  return values;
}

}  // namespace

std::string gnome_proxy_address(std::string_view host, int port) {
  // An address with a scheme is passed on unchanged, so the port goes inside it.
  const auto scheme_end = host.find("://");
  if (scheme_end == std::string_view::npos) return with_port(host, port);
  const std::string_view rest = host.substr(scheme_end + 3);
  const auto path = std::min(rest.find('/'), rest.size());
  return std::string(host.substr(0, scheme_end + 3)) + with_port(rest.substr(0, path), port) +
         std::string(rest.substr(path));
}

ProxyValues read_gnome_proxy_values(std::chrono::milliseconds limit) {
  // The read may block on a settings backend; it runs before every mvctl run, so it gets
  // a thread of its own and is abandoned when it overruns.
  auto task = std::make_shared<std::packaged_task<ProxyValues()>>(read_values);
  std::future<ProxyValues> result = task->get_future();
  start_thread("proxy-settings", [task] { (*task)(); }).detach();
  if (result.wait_for(limit) != std::future_status::ready) return {};
  return result.get();
}

}  // namespace morvane
