#include "app/ipc_request.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "config/app_config.h"

namespace morvane {
namespace {

constexpr const char* kKey = "0123456789abcdefghij";
constexpr const char* kPage = "morvane://localhost/index.html";

TEST(IpcRequest, ReadsKeyCommandAndArguments) {
  auto request = parse_ipc_request(R"({"key":"k","cmd":"log_tail","args":{"lines":5}})");
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->key, "k");
  EXPECT_EQ(request->cmd, "log_tail");
  EXPECT_EQ(request->args, nlohmann::json({{"lines", 5}}));
  auto bare = parse_ipc_request(R"({"key":"k","cmd":"status"})");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->args, nlohmann::json::object());
}

TEST(IpcRequest, RepeatedMembersInTheArgumentsAreNotedForTheirRecords) {
  auto request = parse_ipc_request(
      R"({"key":"k","cmd":"save_settings","args":{"changes":[{"key":"a","value":1,"key":"b"}]}})");
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->args["changes"][0]["key"], "b");
  const auto record = nlohmann::json::json_pointer("/changes/0");
  EXPECT_EQ(request->repeated.at(record), std::set<std::string>{"key"});
}

TEST(IpcRequest, MalformedMessagesAreRefused) {
  const std::size_t deep = 100000;
  const std::string deep_args = R"({"key":"k","cmd":"status","args":)" + std::string(deep, '[') +
                                std::string(deep, ']') + "}";
  for (const std::string& text : std::initializer_list<std::string>{
           "", "not json", "[]", "42", R"({"cmd":"status"})", R"({"key":"k"})",
           R"({"key":1,"cmd":"status"})", R"({"key":"k","cmd":null})",
           R"({"key":"k","cmd":"status"} x)", R"({"key":"k","cmd":"status","cmd":"quit"})",
           R"({"key":"k","cmd":"status","args":{"lines":1e400}})", deep_args}) {
    auto request = parse_ipc_request(text);
    ASSERT_FALSE(request.has_value()) << text.substr(0, 80);
    EXPECT_EQ(request.error(), "malformed IPC message");
  }
}

TEST(IpcRequest, RunsOnlyWithTheKeyFromTheControlPanel) {
  struct Case {
    const char* key;
    const char* window;
    const char* uri;
    const char* refusal;  // null: runs
  };
  const char* bad_key = "IPC request refused: invalid invoke key";
  const char* bad_page = "IPC request refused: only the control panel may call the launcher";
  for (const Case& c : std::initializer_list<Case>{
           {kKey, "main", kPage, nullptr},
           {kKey, "main", "morvane://localhost/", nullptr},
           {kKey, "main", "morvane://localhost", nullptr},
           {kKey, "main", "morvane://localhost/?x#y", nullptr},
           {"0123456789abcdefghiJ", "main", kPage, bad_key},
           {"", "main", kPage, bad_key},
           {"0123456789abcdefghij0", "main", kPage, bad_key},
           {kKey, "dashboard", kPage, bad_page},
           {kKey, "main", "http://127.0.0.1:5300/", bad_page},
           {kKey, "main", "morvane://localhost.evil/", bad_page},
           {kKey, "main", "morvane://localhost:8080/", bad_page},
           {kKey, "main", "about:blank", bad_page},
           {kKey, "main", "", bad_page},
       }) {
    IpcRequest request{c.key, "status", {}};
    auto refusal = refuse_request(request, kKey, c.window, c.uri, kEmbeddedPage.origin);
    if (c.refusal == nullptr) {
      EXPECT_EQ(refusal, std::nullopt) << c.key << " " << c.window << " " << c.uri;
    } else {
      EXPECT_EQ(refusal, c.refusal) << c.key << " " << c.window << " " << c.uri;
    }
  }
}

// An ordinary build answers the embedded page's origin only, a development build the
// development server's only: never both, and nothing that merely starts like either.
TEST(IpcRequest, EachBuildAnswersItsOwnPageOriginOnly) {
  struct Case {
    const char* uri;
    bool embedded;  // runs in an ordinary build
    bool dev;       // runs in a development build
  };
  for (const Case& c : std::initializer_list<Case>{
           {"morvane://localhost/index.html", true, false},
           {"morvane://localhost", true, false},
           {"http://localhost:1420/", false, true},
           {"http://localhost:1420", false, true},
           {"http://localhost:1420/src/main.tsx?t=1#x", false, true},
           {"http://localhost:14200/", false, false},
           {"http://localhost:1420.evil/", false, false},
           {"http://localhost:1420@evil/", false, false},
           {"http://127.0.0.1:1420/", false, false},
           {"https://localhost:1420/", false, false},
           {"http://localhost/", false, false},
           {"ws://localhost:1420/", false, false},
       }) {
    IpcRequest request{kKey, "status", {}};
    for (const auto& [page, runs] :
         {std::pair{kEmbeddedPage, c.embedded}, std::pair{kDevServerPage, c.dev}}) {
      auto refusal = refuse_request(request, kKey, "main", c.uri, page.origin);
      EXPECT_EQ(refusal.has_value(), !runs) << page.origin << " " << c.uri;
      // The window itself follows the same rule for its navigations.
      EXPECT_EQ(is_page_uri(c.uri, page.origin), runs) << page.origin << " " << c.uri;
    }
  }
  // Each build's main window starts on a page its own bridge answers, in window "main" only.
  for (const PageSource& page : {kEmbeddedPage, kDevServerPage}) {
    IpcRequest request{kKey, "status", {}};
    EXPECT_EQ(refuse_request(request, kKey, "main", page.url, page.origin), std::nullopt);
    EXPECT_TRUE(refuse_request(request, kKey, "dashboard", page.url, page.origin)) << page.url;
  }
}

TEST(IpcRequest, InvokeKeysAreTwentyZ85CharactersAndFreshEachTime) {
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    std::string key = new_invoke_key();
    ASSERT_EQ(key.size(), 20u);
    for (char c : key)
      EXPECT_EQ(std::string_view("\"\\'` ").find(c), std::string_view::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 50u);
}

TEST(IpcRequest, BuiltinCommandNames) {
  auto listen = builtin_command("plugin:event|listen");
  ASSERT_TRUE(listen.has_value());
  EXPECT_EQ(listen->group, "event");
  EXPECT_EQ(listen->command, "listen");
  EXPECT_FALSE(builtin_command("status").has_value());
  EXPECT_FALSE(builtin_command("plugin:event").has_value());
}

TEST(IpcRequest, EventNames) {
  for (const char* ok : {"status", "mvctl-log", "op-finished", "a/b:c_d"}) {
    EXPECT_TRUE(is_valid_event_name(ok)) << ok;
  }
  for (const char* bad : {"", "two words", "é", "a.b", "x\n"}) {
    EXPECT_FALSE(is_valid_event_name(bad)) << bad;
  }
}

}  // namespace
}  // namespace morvane
