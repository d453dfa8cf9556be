/*
 * Keeps the account session token in a JSON file in the per-user config directory. load_session
 * reads and parses the file, and save_session writes or removes it. Both find it through
 * session_file_path, so when that directory is unknown, loading yields none and saving does
 * nothing.
 */
#include "session/account_session.h"

#include <nlohmann/json.hpp>

#include "platform/dirs.h"
#include "platform/files.h"
#include "telemetry/json_text.h"
#include "util/strict_json.h"
#include "util/text.h"

namespace morvane {

std::optional<std::filesystem::path> session_file_path(App&) {
  auto dir = app_config_dir();
  if (!dir) return std::nullopt;
  return *dir / kSessionFileName;
}

std::optional<std::string> load_session(App& app) {
  auto path = session_file_path(app);
  if (!path) return std::nullopt;
  auto text = read_file(*path);
  if (!text) return std::nullopt;
  return parse_session(*text);
}

std::optional<std::string> parse_session(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  auto document = parse_strict_json(text);
  // Valid JSON of another shape, such as an array or an object without a string token, also counts
  // as no session.
  if (!document || !document->value.is_object()) return std::nullopt;
  auto token = document->value.find("token");
  if (token == document->value.end() || !token->is_string()) return std::nullopt;
  return token->get<std::string>();
}

void save_session(App& app, const std::optional<std::string>& token) {
  auto path = session_file_path(app);
  if (!path) return;
  if (!token) {
    std::error_code ignored;
    // The error code is discarded, so removing a file that is not there stays silent.
    std::filesystem::remove(*path, ignored);
    return;
  }
  nlohmann::json session = nlohmann::json::object();
  session["token"] = text_to_json(*token);
  (void)write_atomic(*path, session.dump());
}

}  // namespace morvane
