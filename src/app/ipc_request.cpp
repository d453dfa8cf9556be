/*
 * Reads bridge messages, checks their invoke key and sender, and splits built-in command names.
 * parse_ipc_request passes the strict reader's record of members repeated under "args" on with the
 * request. refuse_request compares the key over its full length, then requires window "main"
 * showing a page under the build's origin.
 */
#include "app/ipc_request.h"

#include <array>

#include "config/app_config.h"
#include "platform/os_random.h"
#include "util/strict_json.h"
#include "util/z85.h"

namespace morvane {
namespace {

// Compared in a time that does not tell how much of the key a page guessed right.
bool same_secret(std::string_view given, std::string_view secret) {
  // Only a length mismatch ends the check early; for keys of equal length every byte is compared
  // and the differences ORed together.
  if (given.size() != secret.size()) return false;
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    difference = difference | static_cast<unsigned char>(given[i] ^ secret[i]);
  }
  return difference == 0;
}

}  // namespace

Result<IpcRequest> parse_ipc_request(std::string_view text) {
  auto document = parse_strict_json(text);
  if (!document || !document->value.is_object()) return fail("malformed IPC message");
  const json::json_pointer root;
  // A member of the message that comes twice, such as two "key" members, refuses the whole
  // message.
  if (!document->repeated.at(root).empty()) return fail("malformed IPC message");
  json& message = document->value;
  auto key = message.find("key");
  auto cmd = message.find("cmd");
  if (key == message.end() || !key->is_string() || cmd == message.end() || !cmd->is_string()) {
    return fail("malformed IPC message");
  }
  IpcRequest request{std::move(key->get_ref<std::string&>()),
                     std::move(cmd->get_ref<std::string&>()), json::object(),
                     document->repeated.below(root / "args")};
  // Without "args" the request keeps an empty JSON object.
  if (auto args = message.find("args"); args != message.end()) request.args = std::move(*args);
  return request;
}

std::string new_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  fill_os_random(bytes);
  // Sixteen bytes is a multiple of four, as Z85 needs, so the encoding gives 20 characters.
  return *z85_encode(bytes);
}

bool is_page_uri(std::string_view uri, std::string_view origin) {
  if (uri.substr(0, origin.size()) != origin) return false;
  if (uri.size() == origin.size()) return true;
  char next = uri[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

std::optional<std::string> refuse_request(const IpcRequest& request, std::string_view invoke_key,
                                          std::string_view window_label, std::string_view page_uri,
                                          std::string_view page_origin) {
  if (!same_secret(request.key, invoke_key)) return "IPC request refused: invalid invoke key";
  if (window_label != kMainWindow.label || !is_page_uri(page_uri, page_origin)) {
    return "IPC request refused: only the control panel may call the launcher";
  }
  return std::nullopt;
}

std::optional<BuiltinCommand> builtin_command(std::string_view cmd) {
  constexpr std::string_view kPrefix = "plugin:";
  if (cmd.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  cmd.remove_prefix(kPrefix.size());
  // The group ends at the first bar: "plugin:a|b|c" gives group "a" and command "b|c", and a name
  // with no bar gives nothing.
  auto bar = cmd.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return BuiltinCommand{std::string(cmd.substr(0, bar)), std::string(cmd.substr(bar + 1))};
}

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace morvane
