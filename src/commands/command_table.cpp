/*
 * Keeps the 24 command specs in a constexpr array and finds one by a linear, exact name match. The
 * first match wins, so a repeated name would hide any later entry. runs_beside reads the mode of
 * that match and is false for unknown names.
 */
#include "commands/command_table.h"

#include <array>

#include "commands/command_entries.h"

namespace morvane {
namespace {

using enum CommandMode;

// command_table() exposes this order as is, and names compare byte for byte, so "Status" finds
// nothing.
constexpr std::array<CommandSpec, 24> kCommands{{
    {"start", Inline, cmd_start},
    {"stop", Inline, cmd_stop},
    {"install", Inline, cmd_install},
    {"restart", Inline, cmd_restart},
    {"upgrade", Inline, cmd_upgrade},
    {"migrate", Inline, cmd_migrate},
    {"status", Beside, cmd_status},
    {"log_tail", Inline, cmd_log_tail},
    {"open_link", Inline, cmd_open_link},
    {"open_cloud", Inline, cmd_open_cloud},
    {"open_folder", Inline, cmd_open_folder},
    {"open_config_file", Inline, cmd_open_config_file},
    {"open_in_browser", Inline, cmd_open_in_browser},
    {"get_settings", Inline, cmd_get_settings},
    {"save_settings", Task, cmd_save_settings},
    {"set_ui_prefs", Inline, cmd_set_ui_prefs},
    {"cancel_login", Inline, cmd_cancel_login},
    {"get_telemetry", Inline, cmd_get_telemetry},
    {"set_telemetry", Inline, cmd_set_telemetry},
    {"check_update", Task, cmd_check_update},
    {"migrate_plan", Task, cmd_migrate_plan},
    {"list_instances", Task, cmd_list_instances},
    {"download_bytes", Task, cmd_download_bytes},
    {"open_dashboard", Task, cmd_open_dashboard},
}};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

// Returns a pointer into the static array, so it stays valid for the whole program.
const CommandSpec* find_command(std::string_view name) {
  for (const CommandSpec& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool runs_beside(std::string_view name) {
  const CommandSpec* command = find_command(name);
  return command != nullptr && command->mode == CommandMode::Beside;
}

}  // namespace morvane
