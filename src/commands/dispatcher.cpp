#include "commands/dispatcher.h"

#include <array>

#include <fmt/format.h>

namespace morvane {
namespace {

constexpr std::array<std::string_view, 24> kCommands{
    "start",           "stop",           "install",        "restart",
    "upgrade",         "migrate",        "status",         "log_tail",
    "open_link",       "open_cloud",     "open_folder",    "open_config_file",
    "open_in_browser", "get_settings",   "save_settings",  "set_ui_prefs",
    "cancel_login",    "get_telemetry",  "set_telemetry",  "check_update",
    "migrate_plan",    "list_instances", "download_bytes", "open_dashboard"};

}  // namespace

bool dispatch_command(App&, const std::string& name, const IpcPayload&, IpcReply reply) {
  for (auto command : kCommands) {
    if (command == name) {
      reply(fail(fmt::format("the command {} is not available yet", name)));
      return true;
    }
  }
  return false;
}

std::string command_not_found_text(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

}  // namespace morvane
