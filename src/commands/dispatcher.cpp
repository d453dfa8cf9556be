#include "commands/dispatcher.h"

#include <exception>
#include <memory>

#include <fmt/format.h>

#include "commands/command_args.h"
#include "commands/command_table.h"
#include "util/text.h"

namespace morvane {
namespace {

// Runs one command; a fault inside a body still answers the call, so the page never waits
// on a reply that cannot come.
Result<IpcValue> run_command(const CommandSpec& command, App& app, const IpcPayload& payload) {
  try {
    return command.run(app, CommandArgs(command.name, payload));
  } catch (const std::exception& fault) {
    return fail(fault.what());
  }
}

}  // namespace

bool dispatch_command(App& app, const std::string& name, const IpcPayload& payload,
                      IpcReply reply) {
  const CommandSpec* command = find_command(name);
  if (command == nullptr) return false;
  if (command->mode != CommandMode::Task) {
    reply(run_command(*command, app, payload));
  } else {
    // The reply is shared, so that the call is still answered when no task can be spawned.
    auto shared_reply = std::make_shared<IpcReply>(std::move(reply));
    try {
      app.spawn([&app, command, payload, shared_reply] {
        (*shared_reply)(run_command(*command, app, payload));
      });
    } catch (const std::exception& fault) {
      (*shared_reply)(fail(fault.what()));
    }
  }
  return true;
}

std::string command_not_found_text(std::string_view name) {
  return fmt::format("Command {} not found", excerpt(name));
}

}  // namespace morvane
