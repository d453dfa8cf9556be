#pragma once
// The current user's proxy settings, as passed on to mvctl and shown in the settings view.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/proxy_values.h"

namespace morvane {

struct SystemProxy {
  std::optional<std::string> http;
  std::optional<std::string> https;
  std::optional<std::string> socks;
  std::vector<std::string> bypass;
  bool operator==(const SystemProxy&) const = default;
};

// Reads the desktop's proxy settings (GNOME, within a time limit) and turns them into the
// record; any failure gives the empty record. Nothing is cached.
SystemProxy read_system_proxy();

// The three values from the text of "reg query ...\Internet Settings" (the Windows source):
// lines of at least three white-separated tokens, name, type, then the value text joined by
// single blanks; the last line of a name counts.
ProxyValues parse_reg_query_output(std::string_view text);

// The record from the three values: nothing unless proxying is on ("1" or "0x1") and a
// server is set; a server holding "=" is a per-protocol list.
SystemProxy system_proxy_from_values(const ProxyValues& values);

// The bypass text's entries in order: trimmed, without empty ones and "<local>".
std::vector<std::string> proxy_override_entries(std::string_view text);

}  // namespace morvane
