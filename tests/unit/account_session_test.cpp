// account-session.json: its exact bytes and mode, and which files read as a session.

#include "session/account_session.h"

#include <gtest/gtest.h>

#include "dashboard_sandbox.h"

namespace morvane {
namespace {

using AccountSession = testing::DashboardSandbox;
using testing::file_mode;

// Saving writes compact JSON with mode 0600 inside a directory with mode 0700. An empty token is
// stored and read back as empty, not as absent.
TEST_F(AccountSession, StoresTheTokenCompactlyAndPrivately) {
  save_session(app, std::string());
  EXPECT_EQ(read_file(session_file()), R"({"token":""})");
  EXPECT_EQ(file_mode(session_file()), 0600u);
  EXPECT_EQ(file_mode(session_file().parent_path()), 0700u);
  EXPECT_EQ(load_session(app), std::string());

  // Only the quote, the backslash, \x01 and the newline get escaped. The UTF-8 bytes, U+2028
  // included, and '/' are written raw.
  const std::string token = "a\"b\\c\x01\n\xC3\xA9\xE2\x80\xA8/";
  save_session(app, token);
  EXPECT_EQ(read_file(session_file()),
            "{\"token\":\"a\\\"b\\\\c\\u0001\\n\xC3\xA9\xE2\x80\xA8/\"}");
  EXPECT_EQ(load_session(app), token);
}

// A leftover account-session.tmp does not block the save and is gone afterwards. Saving nullopt
// deletes the session file.
TEST_F(AccountSession, ReplacesAStaleTemporaryFileAndDeletesOnRequest) {
  const auto tmp = session_file().parent_path() / "account-session.tmp";
  write(tmp, "half a file");
  write(session_file(), R"({"token":"old"})");
  save_session(app, std::string("new"));
  EXPECT_EQ(read_file(session_file()), R"({"token":"new"})");
  EXPECT_FALSE(std::filesystem::exists(tmp));

  save_session(app, std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(session_file()));
  save_session(app, std::nullopt);  // nothing to delete: nothing happens
  EXPECT_EQ(load_session(app), std::nullopt);
}

// Only a JSON object with a string token member reads as a session, and other members are ignored.
// Non-string tokens, trailing text, invalid UTF-8 or an empty file give nullopt.
TEST_F(AccountSession, ReadsOnlyAnObjectWithAStringToken) {
  struct Case {
    std::string text;
    std::optional<std::string> token;
  };
  const Case cases[] = {
      {"{\n  \"other\": 1,\n  \"token\": \"t\"\n}\n", "t"},
      {R"({"token":""})", ""},
      {R"({"token":5})", std::nullopt},
      {R"({"token":null})", std::nullopt},
      {R"(["token"])", std::nullopt},
      {"null", std::nullopt},
      {R"({"other":"t"})", std::nullopt},
      {R"({"token":"t"} x)", std::nullopt},
      {"{\"token\":\"\xFF\"}", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(session_file(), c.text);
    EXPECT_EQ(load_session(app), c.token);
    EXPECT_EQ(read_file(session_file()), c.text);  // reading never changes the file
  }
}

}  // namespace
}  // namespace morvane
