#pragma once
// The stored account session: account-session.json in the per-user application
// directory, holding the bearer token of the last completed sign-in as {"token":"..."}.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"

namespace morvane {

inline constexpr const char* kSessionFileName = "account-session.json";

// None when the per-user application directory cannot be determined.
std::optional<std::filesystem::path> session_file_path(App& app);

// The stored token (the empty text included), or none for a missing, unreadable or
// malformed file. Reading never changes the file.
std::optional<std::string> load_session(App& app);
// The same for the file's text.
std::optional<std::string> parse_session(std::string_view text);

// With a token: stores it (0600, through the temporary sibling). Without one: deletes
// the file. Reports nothing; a failure leaves the former file as it was.
void save_session(App& app, const std::optional<std::string>& token);

}  // namespace morvane
