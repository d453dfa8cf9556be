/*
 * Turns proxy settings into a SystemProxy record. The Windows-style reg query text and the GNOME
 * reader both yield ProxyValues, and system_proxy_from_values turns those into scheme-prefixed
 * URLs and bypass entries. read_system_proxy uses the GNOME values, read under a 1.5 s limit; an
 * overrun yields empty values and so the empty record.
 */
#include "mvctl/system_proxy.h"

#include <algorithm>
#include <chrono>

#include "platform/gnome_proxy_settings.h"
#include "util/text.h"

namespace morvane {
namespace {

// The desktop's settings are normally read from a memory-mapped database in well under a
// millisecond; a backend that hangs must not hold up an mvctl run for long.
constexpr std::chrono::milliseconds kDesktopReadLimit{1500};

// Splits at runs of white characters.
std::vector<std::string> tokens(std::string_view line) {
  std::vector<std::string> out;
  while (true) {
    line = trim_white_start(line);
    if (line.empty()) return out;
    // Cuts one token that ends at the first character trim_white_start would drop. It steps a
    // whole UTF-8 sequence at a time, so multi-byte white characters count as white.
    size_t end = 0;
    while (end < line.size()) {
      std::string_view rest = line.substr(end);
      if (trim_white_start(rest).size() != rest.size()) break;
      // Step over one UTF-8 sequence.
      unsigned char lead = static_cast<unsigned char>(line[end]);
      end += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
    // A truncated sequence at the end can claim more bytes than remain.
    end = std::min(end, line.size());
    out.emplace_back(line.substr(0, end));
    line.remove_prefix(end);
  }
}

std::string proxy_url(std::string_view address, std::string_view scheme) {
  if (address.find("://") != std::string_view::npos) return std::string(address);
  return std::string(scheme) + std::string(address);
}

}  // namespace

ProxyValues parse_reg_query_output(std::string_view text) {
  ProxyValues values;
  const std::string decoded = utf8_lossy(text);
  for (std::string_view line : split(decoded, '\n')) {
    auto parts = tokens(line);
    if (parts.size() < 3) continue;
    std::string value = parts[2];
    // Inner white runs collapse to one blank, and a later line with the same name overwrites the
    // value.
    for (size_t i = 3; i < parts.size(); ++i) value += " " + parts[i];
    if (parts[0] == "ProxyEnable") values.enable = value;
    if (parts[0] == "ProxyServer") values.server = value;
    if (parts[0] == "ProxyOverride") values.override_list = value;
  }
  return values;
}

SystemProxy system_proxy_from_values(const ProxyValues& values) {
  const bool enabled = values.enable && (*values.enable == "1" || *values.enable == "0x1");
  if (!enabled || !values.server || values.server->empty()) return {};

  SystemProxy proxy;
  const std::string& server = *values.server;
  if (server.find('=') != std::string::npos) {
    for (std::string_view piece : split(server, ';')) {
      size_t equals = piece.find('=');
      if (equals == std::string_view::npos) continue;
      const std::string key = ascii_lower(trim_white(piece.substr(0, equals)));
      const std::string_view address = trim_white(piece.substr(equals + 1));
      if (key == "http") proxy.http = proxy_url(address, "http://");
      if (key == "https") proxy.https = proxy_url(address, "http://");
      if (key == "socks") proxy.socks = proxy_url(address, "socks5h://");
    }
  } else {
    std::string url = proxy_url(trim_white(server), "http://");
    proxy.http = url;
    proxy.https = url;
  }
  proxy.bypass = proxy_override_entries(values.override_list.value_or(""));
  return proxy;
}

std::vector<std::string> proxy_override_entries(std::string_view text) {
  std::vector<std::string> entries;
  for (std::string_view piece : split(text, ';')) {
    std::string_view entry = trim_white(piece);
    if (entry.empty() || entry == "<local>") continue;
    entries.emplace_back(entry);
  }
  return entries;
}

SystemProxy read_system_proxy() {
  return system_proxy_from_values(read_gnome_proxy_values(kDesktopReadLimit));
}

}  // namespace morvane
