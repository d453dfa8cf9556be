// The account sign-in against a scripted local server: the launcher key, the stored
// session, and every way the browser hand-off can end, with the events it sends.

#include "session/sign_in.h"

#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <set>
#include <thread>

#include "commands/dispatcher.h"
#include "dashboard_sandbox.h"
#include "fake_account_server.h"
#include "session/account_session.h"
#include "session/launcher_key.h"

namespace morvane {
namespace {

using testing::AccountScript;
using testing::FakeAccountServer;
using testing::FakeApp;
using testing::file_mode;
using testing::HttpAnswer;

// Login event payloads as the tests expect them: error first, then phase, with error null until a
// failure or cancel.
constexpr const char* kWaiting = R"({"error":null,"phase":"waiting"})";
constexpr const char* kDone = R"({"error":null,"phase":"done"})";

std::string failed(const std::string& error) {
  return nlohmann::json{{"error", error}, {"phase", "failed"}}.dump();
}

// Polls every 20 ms with no sleep hook.
const PollPacing kFast{std::chrono::milliseconds(20), {}};

class SignIn : public testing::DashboardSandbox {
 protected:
  static std::vector<std::string> login_events(FakeApp& app) {
    std::vector<std::string> out;
    // Every login event must be sent to target "*"; the payloads are kept as text so whole
    // sequences compare at once.
    for (const auto& e : app.events_named(kLoginEvent)) {
      EXPECT_EQ(e.target, "*");
      out.push_back(e.payload.dump());
    }
    return out;
  }
  std::string key() { return read_file(key_file()).value_or(""); }
};

TEST_F(SignIn, ACompletedHandOffIsStoredAndExchangedForTheLauncherUrl) {
  FakeAccountServer server;
  const std::string base = server.endpoint();
  // Trailing slashes on the base are dropped. The result is the launcher URL built from the code
  // the exchange returns.
  EXPECT_EQ(sign_in(app, base + "///", false, kFast), base + "/auth/launcher?code=code-1");

  EXPECT_EQ(login_events(app), (std::vector<std::string>{kWaiting, kDone}));
  // The new session is stored as a token object only after the poll completes.
  EXPECT_EQ(read_file(session_file()), R"({"token":"new-token"})");
  EXPECT_FALSE(sign_in_in_progress);
  ASSERT_EQ(app.recording_opener().calls().size(), 1u);
  EXPECT_EQ(app.recording_opener().calls()[0].target, "https://accounts.example/authorize");

  // The key: 64 lower-case hex digits, no line end, private.
  EXPECT_TRUE(std::regex_match(key(), std::regex("[0-9a-f]{64}")));
  EXPECT_EQ(file_mode(key_file()), 0600u);
  EXPECT_EQ(file_mode(key_file().parent_path()), 0700u);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string port = base.substr(base.rfind(':') + 1);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target,
            "/api/v1/user/tarsel/authorize-url?redirect_uri=http%3A%2F%2F"
            "127.0.0.1%3A" +
                port + "%2Fauth%2Ftarsel%2Fcallback&handoff=1");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/api/v1/user/tarsel/handoff/poll");
  EXPECT_EQ(requests[1].body, R"({"id":"handoff-1","secret":"secret-1"})");
  EXPECT_EQ(requests[1].header_values("Content-Type"),
            std::vector<std::string>{"application/json"});
  EXPECT_EQ(requests[2].target, "/api/v1/user/launcher-session");
  EXPECT_EQ(requests[2].header_values("Authorization"),
            std::vector<std::string>{"Bearer new-token"});
  // Every request carries the launcher key, and only the exchange adds a Bearer token.
  for (const auto& r : requests) {
    EXPECT_EQ(r.header_values("X-Morvane-Launcher"), std::vector<std::string>{key()});
    if (r.target != "/api/v1/user/launcher-session") {
      EXPECT_TRUE(r.header_values("Authorization").empty());
    }
  }
}

TEST_F(SignIn, EveryEndingOfThePollIsReportedOnce) {
  const auto pending = AccountScript::poll_pending();
  struct Case {
    const char* name;
    std::vector<HttpAnswer> polls;
    std::string last_event;
    bool launcher_url = false;
    std::optional<std::string> stored = std::nullopt;
  };
  // A failure prefers msg over code and keeps an empty msg. An error that is missing or not an
  // object gives a generic text, and msg "cancelled" ends in the cancelled phase. 404 means
  // expired, and other statuses fail even with a completed body. 429, pending, a non-text status
  // and a body that is not JSON keep polling. An empty token still completes and is stored, but
  // gives no launcher URL.
  const Case cases[] = {
      {"msg before code",
       {AccountScript::poll_failed({{"msg", "denied"}, {"code", "E1"}})},
       failed("denied")},
      {"code alone", {AccountScript::poll_failed({{"code", "E1"}})}, failed("E1")},
      {"empty msg", {AccountScript::poll_failed({{"msg", ""}})}, failed("")},
      {"error not an object", {AccountScript::poll_failed("oops")}, failed("sign-in failed")},
      {"no error", {AccountScript::poll_failed(nullptr)}, failed("sign-in failed")},
      {"server says cancelled",
       {AccountScript::poll_failed({{"msg", "cancelled"}})},
       R"({"error":"cancelled","phase":"cancelled"})"},
      {"completed without a token",
       {AccountScript::json_answer(200, {{"data", {{"status", "completed"}}}})},
       failed("sign-in returned no session")},
      {"expired", {HttpAnswer{404, ""}}, failed("sign-in expired; please try again")},
      {"unexpected status",
       {HttpAnswer{500, R"({"data":{"status":"completed"}})"}},
       failed("unexpected response 500")},
      {"pending answers first",
       {HttpAnswer{429, ""}, pending, AccountScript::json_answer(200, {{"data", {{"status", 7}}}}),
        HttpAnswer{200, "not json"}, AccountScript::poll_completed("new-token")},
       kDone,
       true,
       "new-token"},
      {"an empty token", {AccountScript::poll_completed("")}, kDone, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed each round so that only this case's outcome can leave a session file.
    std::filesystem::remove(session_file());
    AccountScript script;
    script.polls = c.polls;
    FakeAccountServer server(script);
    FakeApp app;
    const std::string result = sign_in(app, server.endpoint(), false, kFast);
    EXPECT_EQ(result, c.launcher_url ? server.endpoint() + "/auth/launcher?code=code-1"
                                     : server.endpoint());
    EXPECT_EQ(login_events(app), (std::vector<std::string>{kWaiting, c.last_event}));
    // Each scripted answer is used once, and no poll follows the ending one.
    EXPECT_EQ(server.requests_to("/api/v1/user/tarsel/handoff/poll").size(), c.polls.size());
    if (c.stored) {
      EXPECT_EQ(load_session(app), c.stored);
      // The exchange was tried with the new token, whatever it was.
      ASSERT_EQ(server.requests_to("/api/v1/user/launcher-session").size(), 1u);
    } else {
      EXPECT_FALSE(std::filesystem::exists(session_file()));
    }
    EXPECT_FALSE(sign_in_in_progress);
  }
}

TEST_F(SignIn, TheHandOffEndsAtItsDeadline) {
  AccountScript script;
  // An expiry of 0 is past before the first poll, so the hand-off times out with no poll made.
  script.authorize = AccountScript::handoff_answer(0);
  FakeAccountServer at_once(script);
  EXPECT_EQ(sign_in(app, at_once.endpoint(), false, kFast), at_once.endpoint());
  EXPECT_EQ(login_events(app),
            (std::vector<std::string>{kWaiting, failed("sign-in timed out; please try again")}));
  EXPECT_TRUE(at_once.requests_to("/api/v1/user/tarsel/handoff/poll").empty());

  script.authorize = AccountScript::handoff_answer(1);
  script.polls = {AccountScript::poll_pending()};
  FakeAccountServer later(script);
  FakeApp app2;
  const auto start = std::chrono::steady_clock::now();
  // With a 1-second expiry and 200 ms pacing, polling goes on until the second is up, making at
  // least three polls.
  EXPECT_EQ(sign_in(app2, later.endpoint(), false, PollPacing{std::chrono::milliseconds(200), {}}),
            later.endpoint());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(login_events(app2).back(), failed("sign-in timed out; please try again"));
  EXPECT_GE(later.requests_to("/api/v1/user/tarsel/handoff/poll").size(), 3u);
}

TEST_F(SignIn, AnUnusableExpiryMeansTenMinutes) {
  for (auto expires : std::vector<std::optional<nlohmann::json>>{
           nlohmann::json(5.0), nlohmann::json(-1), nlohmann::json("600"), std::nullopt}) {
    SCOPED_TRACE(expires ? expires->dump() : "missing");
    AccountScript script;
    script.authorize = AccountScript::handoff_answer(expires);
    FakeAccountServer server(script);
    FakeApp app;
    EXPECT_EQ(sign_in(app, server.endpoint(), true, kFast),
              server.endpoint() + "/auth/launcher?code=code-1");
  }
}

TEST_F(SignIn, ACancelRequestDuringTheFirstSleepEndsTheHandOff) {
  FakeAccountServer server;
  // The control panel's cancel_login command, as the page sends it.
  std::optional<Result<IpcValue>> reply;
  PollPacing pacing;
  // The hook runs in place of the first sleep, so cancel_login lands while the hand-off waits. The
  // check after it ends in the cancelled phase before any poll.
  pacing.sleep = [&](std::chrono::milliseconds) {
    dispatch_command(app, "cancel_login", IpcPayload{nlohmann::json::object(), false},
                     [&](Result<IpcValue> r) { reply = std::move(r); });
  };
  EXPECT_EQ(sign_in(app, server.endpoint(), false, pacing), server.endpoint());
  EXPECT_EQ(login_events(app),
            (std::vector<std::string>{kWaiting, R"({"error":"cancelled","phase":"cancelled"})"}));
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(**reply, IpcValue(nullptr));
  EXPECT_TRUE(server.requests_to("/api/v1/user/tarsel/handoff/poll").empty());
  EXPECT_FALSE(sign_in_in_progress);
  EXPECT_TRUE(sign_in_cancel_requested);  // only the next claim clears it

  // That next hand-off clears the old request and runs normally.
  FakeApp app2;
  EXPECT_EQ(sign_in(app2, server.endpoint(), true, kFast),
            server.endpoint() + "/auth/launcher?code=code-1");
  EXPECT_FALSE(sign_in_cancel_requested);
}

TEST_F(SignIn, TheStoredSessionIsTriedFirst) {
  struct Case {
    const char* name;
    std::optional<HttpAnswer> answer;  // none: refused with 401
    bool fresh = false;
  };
  const Case cases[] = {
      {"accepted", AccountScript::session_accepted("stored-code")},
      {"refused", std::nullopt},
      {"failed otherwise", HttpAnswer{500, ""}},
      {"skipped when fresh", AccountScript::session_accepted("stored-code"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewritten each round, since the refused case deletes it.
    write(session_file(), R"({"token":"stored"})");
    AccountScript script;
    if (c.answer) script.sessions["stored"] = *c.answer;
    FakeAccountServer server(script);
    FakeApp app;
    const std::string base = server.endpoint();
    const std::string result = sign_in(app, base, c.fresh, kFast);
    const auto exchanges = server.requests_to("/api/v1/user/launcher-session");
    const auto authorizations = server.requests_to("/api/v1/user/tarsel/authorize-url");
    // fresh skips the stored token, so the only exchange uses the token from the hand-off.
    if (c.fresh) {
      EXPECT_EQ(exchanges.size(), 1u);  // only the new token's
      EXPECT_EQ(exchanges[0].header_values("Authorization")[0], "Bearer new-token");
      EXPECT_EQ(result, base + "/auth/launcher?code=code-1");
    } else if (!c.answer) {
      // Deleted, then the hand-off in the same call stores the new session.
      EXPECT_EQ(authorizations.size(), 1u);
      EXPECT_EQ(result, base + "/auth/launcher?code=code-1");
      EXPECT_EQ(read_file(session_file()), R"({"token":"new-token"})");
    } else {
      // Accepted or failing otherwise: no hand-off and no events, and the stored token is kept;
      // only a 200 gives a launcher URL.
      EXPECT_TRUE(authorizations.empty());
      EXPECT_TRUE(login_events(app).empty());
      EXPECT_EQ(read_file(session_file()), R"({"token":"stored"})");
      EXPECT_EQ(result, c.answer->status == 200 ? base + "/auth/launcher?code=stored-code" : base);
    }
  }
}

TEST_F(SignIn, NoHandOffWhenTheServerOffersNone) {
  const nlohmann::json usable = nlohmann::json::parse(AccountScript::handoff_answer().body);
  // Copies the usable authorize answer, walks to the parent of the path's last name, then erases
  // that member when the value is discarded or replaces it otherwise.
  auto without = [&](std::initializer_list<std::string> path, nlohmann::json value) {
    nlohmann::json body = usable;
    nlohmann::json* at = &body;
    for (auto it = path.begin(); it + 1 != path.end(); ++it) at = &(*at)[*it];
    if (value.is_discarded()) {
      at->erase(*(path.end() - 1));
    } else {
      (*at)[*(path.end() - 1)] = value;
    }
    return AccountScript::json_answer(200, body);
  };
  // A status other than 200, a missing or non-text secret, a null id, and a script, relative or
  // file authorize URL each refuse the hand-off.
  const HttpAnswer cases[] = {
      HttpAnswer{201, usable.dump()},
      HttpAnswer{500, usable.dump()},
      without({"data", "handoff", "secret"}, nlohmann::json(nlohmann::json::value_t::discarded)),
      without({"data", "handoff", "secret"}, 7),
      without({"data", "handoff", "id"}, nullptr),
      without({"data", "authorize_url"}, "javascript:alert(1)"),
      without({"data", "authorize_url"}, "/relative/authorize"),
      without({"data", "authorize_url"}, "file:///etc/passwd"),
  };
  for (const auto& answer : cases) {
    SCOPED_TRACE(answer.body);
    AccountScript script;
    script.authorize = answer;
    FakeAccountServer server(script);
    FakeApp app;
    // Each refusal returns the base without its trailing slash, and no browser is opened.
    EXPECT_EQ(sign_in(app, server.endpoint() + "/", false, kFast), server.endpoint());
    EXPECT_TRUE(app.recording_opener().calls().empty());
    EXPECT_TRUE(login_events(app).empty());
    EXPECT_FALSE(sign_in_in_progress);
  }
}

TEST_F(SignIn, ABrowserThatCannotOpenFailsWithoutWaiting) {
  FakeAccountServer server;
  app.recording_opener().fail_with("no default browser");
  EXPECT_EQ(sign_in(app, server.endpoint(), false, kFast), server.endpoint());
  // A browser that cannot be opened gives the only login event, and no waiting event or poll
  // follows.
  EXPECT_EQ(login_events(app), std::vector<std::string>{failed("no default browser")});
  EXPECT_TRUE(server.requests_to("/api/v1/user/tarsel/handoff/poll").empty());
  EXPECT_FALSE(sign_in_in_progress);
}

TEST_F(SignIn, ANewSessionThatIsRefusedStaysStored) {
  AccountScript script;
  // With no sessions scripted the exchange is refused, yet the new token stays stored, done is
  // sent and the base is returned.
  script.sessions.clear();
  FakeAccountServer server(script);
  EXPECT_EQ(sign_in(app, server.endpoint(), false, kFast), server.endpoint());
  EXPECT_EQ(login_events(app), (std::vector<std::string>{kWaiting, kDone}));
  EXPECT_EQ(read_file(session_file()), R"({"token":"new-token"})");
}

TEST_F(SignIn, OnlyOneCallOwnsTheHandOff) {
  FakeAccountServer server;
  std::promise<void> second_done;
  auto second_finished = second_done.get_future().share();
  PollPacing held;
  // The first call is held in its sleep hook until the second returns, so the second finds the
  // hand-off already claimed.
  held.sleep = [second_finished](std::chrono::milliseconds) { second_finished.wait(); };
  std::future<std::string> first =
      std::async(std::launch::async, [&] { return sign_in(app, server.endpoint(), false, held); });
  while (app.events_named(kLoginEvent).empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FakeApp other;
  // Cleared here to show that a refused claim neither resets nor sets the flag.
  sign_in_cancel_requested = false;
  EXPECT_EQ(sign_in(other, server.endpoint() + "/", true, kFast), server.endpoint());
  EXPECT_TRUE(login_events(other).empty());
  EXPECT_TRUE(sign_in_in_progress);
  EXPECT_FALSE(sign_in_cancel_requested);
  second_done.set_value();
  EXPECT_EQ(first.get(), server.endpoint() + "/auth/launcher?code=code-1");
  EXPECT_EQ(server.requests_to("/api/v1/user/tarsel/authorize-url").size(), 1u);
}

TEST_F(SignIn, AUsableKeyFileIsKeptAndAnUnusableOneReplaced) {
  const std::string odd_key = "NOT-hex but 32 bytes long at least!";
  struct Case {
    std::string content;
    bool kept;
  };
  // Content is trimmed of blanks on both sides, including non-ASCII ones, and a kept file is not
  // rewritten. A 31-byte key, a blank or empty file, and the last case are each replaced by a new
  // 64-hex-digit key written without a line end.
  const Case cases[] = {
      {odd_key + "\n", true},
      {"\xE2\x80\x83 " + odd_key + "\t\xE3\x80\x80", true},
      {std::string(31, 'a'), false},
      {"  \n\t ", false},
      {"", false},
      {std::string(40, 'a') + "\xFF", false},
  };
  AccountScript script;
  // A failing authorize answer ends the call after its first request, which already carries the
  // key.
  script.authorize = HttpAnswer{500, ""};  // one request is enough to see the key
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    write(key_file(), c.content);
    FakeAccountServer server(script);
    FakeApp app;
    sign_in(app, server.endpoint(), false, kFast);
    auto sent = server.requests().at(0).header_values("X-Morvane-Launcher").at(0);
    if (c.kept) {
      EXPECT_EQ(sent, odd_key);
      EXPECT_EQ(read_file(key_file()), c.content);
    } else {
      EXPECT_TRUE(std::regex_match(sent, std::regex("[0-9a-f]{64}")));
      EXPECT_EQ(read_file(key_file()), sent);
    }
  }
}

// Sign-ins that start together on a first run (the dashboard's and the page's, or two
// launches) all use the one key that is stored.
TEST_F(SignIn, FirstRunsAtOnceAgreeOnOneKey) {
  constexpr int kCallers = 16;
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  std::vector<std::future<std::optional<std::string>>> keys;
  for (int i = 0; i < kCallers; ++i) {
    // Sixteen callers wait on one future and are released together, so creating the key races on
    // the first run.
    keys.push_back(std::async(std::launch::async, [&, started] {
      started.wait();
      return load_or_create_launcher_key(key_file());
    }));
  }
  go.set_value();
  std::set<std::string> seen;
  for (auto& key : keys) seen.insert(key.get().value_or("none"));
  // All callers saw the same key, and that key is what the file holds.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(read_file(key_file()), *seen.begin());
  EXPECT_EQ(file_mode(key_file()), 0600);
}

TEST_F(SignIn, NothingIsSentWithoutAKey) {
  FakeAccountServer server;
  // A file where the data folder belongs keeps the key file from being created, and then no
  // request is sent.
  write(instance_dir() / "data", "a file where the data folder belongs");
  EXPECT_EQ(sign_in(app, server.endpoint() + "/", false, kFast), server.endpoint());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(login_events(app).empty());
}

TEST_F(SignIn, AServerThatDoesNotAnswerGivesTheBaseUrl) {
  const std::string dead = "http://127.0.0.1:" + std::to_string(testing::dead_loopback_port());
  write(session_file(), R"({"token":"stored"})");
  // An unreachable server leaves the stored session in place, unlike a 401 refusal, which deletes
  // it.
  EXPECT_EQ(sign_in(app, dead, false, kFast), dead);
  EXPECT_EQ(read_file(session_file()), R"({"token":"stored"})");
  // A fresh call cannot reach the server either, so it also returns the base without opening a
  // browser.
  EXPECT_EQ(sign_in(app, dead, true, kFast), dead);
  EXPECT_TRUE(app.recording_opener().calls().empty());
  EXPECT_TRUE(login_events(app).empty());
}

}  // namespace
}  // namespace morvane
