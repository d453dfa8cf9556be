#pragma once
// The page bridge's requests as the shell receives them, and the checks that decide
// whether one may run at all. A request runs only when it carries this run's invoke key
// and comes from the control panel: window "main" showing a page of the build's page
// origin (the embedded page's, or in a development build the development server's).

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"
#include "util/strict_json.h"

namespace morvane {

// One message of the bridge: {"key": text, "cmd": text, "args": any JSON value}, read by
// the strict JSON reader; no member of the message itself may come twice.
struct IpcRequest {
  IpcRequest(std::string key, std::string cmd, nlohmann::json args, RepeatedMembers repeated = {})
      : key(std::move(key)),
        cmd(std::move(cmd)),
        args(std::move(args)),
        repeated(std::move(repeated)) {}

  std::string key;
  std::string cmd;
  nlohmann::json args;
  RepeatedMembers repeated;  // in `args`
};

Result<IpcRequest> parse_ipc_request(std::string_view text);

// A fresh invoke key: 16 bytes of the system's random source in Z85 (20 characters).
std::string new_invoke_key();

// True for `origin` itself and every address below it.
bool is_page_uri(std::string_view uri, std::string_view origin);

// The refusal text when the request may not run; nothing when it may. `page_origin` is the
// one origin this build's control panel comes from (PageSource::origin).
std::optional<std::string> refuse_request(const IpcRequest& request, std::string_view invoke_key,
                                          std::string_view window_label, std::string_view page_uri,
                                          std::string_view page_origin);

// A built-in shell command, named "plugin:<group>|<command>" by the page.
struct BuiltinCommand {
  std::string group;
  std::string command;
};
std::optional<BuiltinCommand> builtin_command(std::string_view cmd);

// Event names are ASCII letters, digits and "-", "/", ":", "_".
bool is_valid_event_name(std::string_view name);

}  // namespace morvane
