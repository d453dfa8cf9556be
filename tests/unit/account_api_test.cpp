// The account API requests as the server receives them, and how their answers are read.

#include "session/account_api.h"

#include <gtest/gtest.h>

#include "recording_http_server.h"

namespace morvane {
namespace {

using testing::RecordingHttpServer;

// Builds server options that answer every request with this status and body. Other option fields
// keep their defaults.
RecordingHttpServer::Options answering(int status, std::string body) {
  RecordingHttpServer::Options options;
  options.status = status;
  options.body = std::move(body);
  return options;
}

// Three calls cover the optional parts: no token and no body, a token with a JSON body, and an
// empty token. The server keeps requests in arrival order, so indexes 0, 1 and 2 match the calls.
TEST(AccountApi, SendsTheLauncherHeaderTokenAndBodyAsGiven) {
  RecordingHttpServer server(answering(200, R"({"ok":true})"));
  auto plain = account_http_request("GET", server.url("/api/v1/x?y=1"), "key-123", std::nullopt,
                                    std::nullopt);
  auto full = account_http_request("POST", server.url("/api/v1/z"), "key-123", std::string("tok"),
                                   nlohmann::json{{"id", "a"}, {"secret", "b"}});
  auto empty_token =
      account_http_request("POST", server.url("/p"), "key-123", std::string(), std::nullopt);
  // The later checks index the recorded requests, so every call must have reached the server.
  ASSERT_TRUE(plain && full && empty_token);
  EXPECT_EQ(plain->body, nlohmann::json({{"ok", true}}));

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/v1/x?y=1");
  EXPECT_EQ(requests[0].header_values("X-Morvane-Launcher"), std::vector<std::string>{"key-123"});
  // With no token the Authorization header is absent, and with no body neither Content-Type nor
  // body bytes are sent.
  EXPECT_TRUE(requests[0].header_values("Authorization").empty());
  EXPECT_TRUE(requests[0].header_values("Content-Type").empty());
  EXPECT_EQ(requests[0].body, "");

  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].header_values("Authorization"), std::vector<std::string>{"Bearer tok"});
  EXPECT_EQ(requests[1].header_values("Content-Type"),
            std::vector<std::string>{"application/json"});
  // The body is sent compact, and nlohmann::json keeps object keys sorted, so id comes before
  // secret.
  EXPECT_EQ(requests[1].body, R"({"id":"a","secret":"b"})");

  // An empty token: "Bearer " with nothing after it.
  EXPECT_EQ(requests[2].header_values("Authorization"), std::vector<std::string>{"Bearer "});
}

// Any status, 500 and 404 included, still yields a response. The body is the parsed JSON, or null
// when the text is not exactly one JSON value.
TEST(AccountApi, ReadsEveryStatusAsAResponseAndOnlyJsonAsABody) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    nlohmann::json expected;
  };
  // Two quotes around kAccountBodyLimit - 2 letters make a JSON string of exactly
  // kAccountBodyLimit bytes.
  const std::string at_limit = "\"" + std::string(kAccountBodyLimit - 2, 'a') + "\"";
  const Case cases[] = {
      {"error with JSON", 500, R"({"msg":"boom"})", {{"msg", "boom"}}},
      {"blanks around", 404, " \n[1, 2]\t", {1, 2}},
      {"empty", 200, "", nullptr},
      {"not UTF-8", 200, "\"\xFF\"", nullptr},
      {"plain words", 200, "hello world", nullptr},
      {"two documents", 200, "{} {}", nullptr},
      {"exactly at the limit", 200, at_limit, std::string(kAccountBodyLimit - 2, 'a')},
      // Only the first 1 MiB is read: what ends there is judged alone.
      {"blanks beyond the limit", 200, at_limit + "  ", std::string(kAccountBodyLimit - 2, 'a')},
      {"longer than the limit", 200, "[" + std::string(kAccountBodyLimit, ' ') + "1]", nullptr},
      // Within the limit, but deeper than any reader goes (it used to overflow the stack).
      {"nested 300,000 deep", 200, std::string(300000, '[') + std::string(300000, ']'), nullptr},
      {"number beyond double range", 200, R"({"code":1e400})", nullptr},
      {"repeated member", 200, R"({"code":1,"code":0})", {{"code", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each case keeps each case's response and recording apart.
    RecordingHttpServer server(answering(c.status, c.body));
    auto response = account_http_request("GET", server.url("/"), "k", std::nullopt, std::nullopt);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->body, c.expected);
  }
}

// Every bad endpoint or header value must be refused before any connection opens, which
// connections() == 0 confirms.
TEST(AccountApi, SendsNothingItShouldNot) {
  RecordingHttpServer server;
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  // A scheme-less endpoint, another scheme, and header values that would split the request.
  EXPECT_FALSE(account_http_request("GET", host + "/x", "k", std::nullopt, std::nullopt));
  EXPECT_FALSE(
      account_http_request("GET", "ftp://" + host + "/x", "k", std::nullopt, std::nullopt));
  EXPECT_FALSE(
      account_http_request("GET", server.url("/"), "k\r\nX-Evil: 1", std::nullopt, std::nullopt));
  EXPECT_FALSE(
      account_http_request("GET", server.url("/"), "k", std::string("t\nX-Evil: 1"), std::nullopt));
  // The explicit length 3 keeps the embedded NUL inside the token.
  EXPECT_FALSE(
      account_http_request("GET", server.url("/"), "k", std::string("t\0u", 3), std::nullopt));
  EXPECT_EQ(server.connections(), 0);
}

// A dead port and a server that never answers both give no response. The session exchange turns
// the dead port into OtherFailure.
TEST(AccountApi, NoResponseFromADeadPortOrASilentServer) {
  const std::string dead = "http://127.0.0.1:" + std::to_string(testing::dead_loopback_port());
  EXPECT_FALSE(account_http_request("GET", dead + "/", "k", std::nullopt, std::nullopt));
  EXPECT_TRUE(std::holds_alternative<OtherFailure>(exchange_launcher_session(dead, "k", "t")));

  RecordingHttpServer::Options silent;
  silent.silent = true;
  RecordingHttpServer server(silent);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(account_http_request("GET", server.url("/"), "k", std::nullopt, std::nullopt));
  // The call waits out the silent server and gives up only after at least 14 seconds.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(14));
}

// A LauncherUrl needs status 200, a code of exact integer 0 (not 0.0, -0, 0e0 or the text "0") and
// a string data.code. That code is appended as it stands, with no escaping, after base +
// /auth/launcher?code=. Status 401 is Unauthorized whatever the body, and everything else is
// OtherFailure.
TEST(AccountApi, ExchangesATokenForTheLauncherUrl) {
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> url;  // none: Other
    bool unauthorized = false;
  };
  const Case cases[] = {
      {200, R"({"code":0,"data":{"code":"abc"}})", "/auth/launcher?code=abc"},
      {200, R"({"code":0,"data":{"code":"a b&c#d"}})", "/auth/launcher?code=a b&c#d"},
      {200, R"({"code":0,"data":{"code":""}})", "/auth/launcher?code="},
      {200, R"({"code":0.0,"data":{"code":"abc"}})", std::nullopt},
      {200, R"({"code":-0,"data":{"code":"abc"}})", std::nullopt},
      {200, R"({"code":0e0,"data":{"code":"abc"}})", std::nullopt},
      {200, R"({"code":"0","data":{"code":"abc"}})", std::nullopt},
      {200, R"({"code":1,"data":{"code":"abc"}})", std::nullopt},
      {200, R"({"data":{"code":"abc"}})", std::nullopt},
      {200, R"({"code":0,"data":{"code":42}})", std::nullopt},
      {200, R"({"code":0})", std::nullopt},
      {200, "not json", std::nullopt},
      {401, R"({"code":0,"data":{"code":"abc"}})", std::nullopt, true},
      {401, "", std::nullopt, true},
      {403, R"({"code":0,"data":{"code":"abc"}})", std::nullopt},
      {201, R"({"code":0,"data":{"code":"abc"}})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    RecordingHttpServer server(answering(c.status, c.body));
    // server.url("") is the bare base that the expected URLs extend.
    const std::string base = server.url("");
    auto outcome = exchange_launcher_session(base, "key", "tok");
    if (c.url) {
      ASSERT_TRUE(std::holds_alternative<LauncherUrl>(outcome));
      EXPECT_EQ(std::get<LauncherUrl>(outcome).url, base + *c.url);
    } else if (c.unauthorized) {
      EXPECT_TRUE(std::holds_alternative<Unauthorized>(outcome));
    } else {
      EXPECT_TRUE(std::holds_alternative<OtherFailure>(outcome));
    }
    // Whatever the outcome, exactly one POST goes out, with the bearer token, the launcher key and
    // an empty body.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/v1/user/launcher-session");
    EXPECT_EQ(requests[0].header_values("Authorization"), std::vector<std::string>{"Bearer tok"});
    EXPECT_EQ(requests[0].header_values("X-Morvane-Launcher"), std::vector<std::string>{"key"});
    EXPECT_EQ(requests[0].body, "");
  }
}

}  // namespace
}  // namespace morvane
