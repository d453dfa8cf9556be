#pragma once
// The launcher's 24 IPC commands: name, mode and the entry that reads the arguments and
// runs the body. Each entry lives in the file of its group (command_entries.h).

#include <span>
#include <string_view>

#include "app/app.h"
#include "commands/command_args.h"
#include "commands/dispatcher.h"
#include "util/result.h"

namespace morvane {

enum class CommandMode {
  Inline,  // answered on the thread that delivers the request, in the order of arrival
  Beside,  // answered in the call too, but the shell delivers it beside that order (on a
           // BesideLane): status, whose health probe may wait seconds on a hung server,
           // holds no other command
  Task,    // the whole request moves into a task spawned through App::spawn
};

using CommandEntry = Result<IpcValue> (*)(App& app, const CommandArgs& args);

struct CommandSpec {
  std::string_view name;
  CommandMode mode;
  CommandEntry run;
};

std::span<const CommandSpec> command_table();

// Exact, case-sensitive comparison; null for any other name.
const CommandSpec* find_command(std::string_view name);

// Whether the shell delivers requests of this name beside the ordered ones.
bool runs_beside(std::string_view name);

}  // namespace morvane
