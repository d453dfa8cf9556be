#pragma once
// The launcher's single handler for the control panel's IPC commands, by name.

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "util/result.h"
#include "util/strict_json.h"

namespace morvane {

// The payload of an IPC request: a JSON value, or a byte payload (our bridge only sends JSON).
// `repeated` are the members that the request's text gave twice, for the records read from it.
struct IpcPayload {
  IpcPayload() = default;
  IpcPayload(nlohmann::json value, bool is_bytes = false, RepeatedMembers repeated = {})
      : value(std::move(value)), is_bytes(is_bytes), repeated(std::move(repeated)) {}

  nlohmann::json value;
  bool is_bytes = false;
  RepeatedMembers repeated;
};

// A reply value. Ordered so that records keep their members in declaration order.
using IpcValue = nlohmann::ordered_json;

// Called exactly once per handled request, from any thread.
using IpcReply = std::function<void(Result<IpcValue>)>;

// Handles one request of the control panel by command name. Returns false, without calling
// `reply`, when the name is none of the launcher's 24 commands; the shell then rejects the
// call with command_not_found_text(name). Inline commands reply before this returns, so the
// shell's delivery order is theirs; the shell delivers status beside that order (see
// runs_beside); task commands reply later from a task spawned through App::spawn.
bool dispatch_command(App& app, const std::string& name, const IpcPayload& payload, IpcReply reply);

// "Command {name} not found".
std::string command_not_found_text(std::string_view name);

}  // namespace morvane
