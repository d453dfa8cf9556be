// The launcher's account sign-in against the mvctl stand-in's real local server: the
// hand-off completed in the "browser" (this test fetching the authorize page and pressing
// Continue), the launcher URL signing the browser in once, the stored session, and the
// server's refusals.

#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "mvctl/streaming_runner.h"
#include "platform/http_client.h"
#include "recording_http_server.h"
#include "server/home.h"
#include "session/account_api.h"
#include "session/launcher_key.h"
#include "session/sign_in.h"
#include "session/sign_in_flags.h"
#include "standin_fixture.h"
#include "util/url_encoding.h"

namespace morvane {
namespace {

class StandinAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    sign_in_in_progress = false;
    sandbox.env.unset("MVCTL_STANDIN_SCENARIO");
    // A loopback port with nothing listening on it; it is handed to install through --port, and
    // base is built from the same number.
    port = static_cast<uint16_t>(testing::dead_loopback_port());
    auto install = mvctl_args("install");
    for (std::string arg : {"--driver", "native", "--name", "desktop", "--yes", "--port"}) {
      install.push_back(arg);
    }
    install.push_back(std::to_string(port));
    // A fatal failure in SetUp keeps the test body from running, but TearDown still runs.
    ASSERT_TRUE(run_mvctl_streaming(sandbox.app, "install", install));
    ASSERT_TRUE(run_mvctl_streaming(sandbox.app, "start", mvctl_args("start")));
    base = "http://127.0.0.1:" + std::to_string(port);
  }
  // The result is ignored: if install or start failed there may be nothing to stop, and a failing
  // stop should not hide the test's own verdict.
  void TearDown() override { (void)run_mvctl_streaming(sandbox.app, "stop", mvctl_args("stop")); }

  // Sends one request and marks the body as a URL-encoded form only when a form is given; a
  // transport failure is recorded as a non-fatal failure and a default HttpResponse is returned,
  // so the caller's status checks still run and report it.
  static HttpResponse fetch(const std::string& method, const std::string& url,
                            std::optional<std::string> form = std::nullopt) {
    HttpRequest request;
    request.method = method;
    request.url = url;
    if (form) request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = std::move(form);
    auto response = http_request(request);
    EXPECT_TRUE(response) << url;
    return response.value_or(HttpResponse{});
  }

  // What the user does in the browser: open the page the launcher opened and press
  // "Continue" on it.
  static void sign_in_in_browser(const std::string& authorize_url) {
    const HttpResponse page = fetch("GET", authorize_url);
    ASSERT_EQ(page.status, 200);
    std::smatch handoff;
    ASSERT_TRUE(std::regex_search(page.body, handoff,
                                  std::regex(R"re(name="handoff" value="([0-9a-f]+)")re")));
    // The form posts back to the page's own path, so the query is cut off:
    // base/account/authorize?handoff=abc becomes base/account/authorize, and the hand-off travels
    // in the POST body instead.
    const std::string action = authorize_url.substr(0, authorize_url.find('?'));
    EXPECT_EQ(fetch("POST", action, "handoff=" + handoff[1].str()).status, 200);
  }

  // The opener's calls, once there are `count` of them.
  std::vector<testing::RecordingOpener::Call> opened(size_t count) {
    // The opener is called from the sign_in thread, so this waits up to 500 × 10 ms, about five
    // seconds, and then returns whatever calls exist, even if there are fewer than count, so the
    // caller's size check reports the shortfall.
    for (int i = 0; i < 500 && sandbox.app.recording_opener().calls().size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return sandbox.app.recording_opener().calls();
  }

  testing::StandinSandbox sandbox;
  uint16_t port = 0;
  std::string base;
  // Polls every 20 ms, so the sign-in notices the completed hand-off quickly.
  const PollPacing fast{std::chrono::milliseconds(20), {}};
};

TEST_F(StandinAccount, AHandOffCompletedInTheBrowserSignsTheDashboardIn) {
  // sign_in blocks until the hand-off is completed, so it runs on its own thread while this thread
  // plays the browser.
  auto signing_in = std::async(
      std::launch::async, [&] { return sign_in(sandbox.app, base + "/", /*fresh=*/false, fast); });
  auto calls = opened(1);
  ASSERT_EQ(calls.size(), 1u);
  const std::string authorize = calls[0].target;
  EXPECT_TRUE(
      std::regex_match(authorize, std::regex(std::regex_replace(base, std::regex("\\."), "\\.") +
                                             R"(/account/authorize\?handoff=[0-9a-f]{32})")))
      << authorize;
  sign_in_in_browser(authorize);

  // Waits for sign_in to end once the browser step has completed the hand-off.
  const std::string url = signing_in.get();
  std::smatch code;
  ASSERT_TRUE(std::regex_match(url, code, std::regex(R"(.*/auth/launcher\?code=([0-9a-f]{32}))")))
      << url;
  EXPECT_EQ(url.substr(0, base.size()), base);
  // The hand-off is spent: its page has expired.
  EXPECT_EQ(fetch("GET", authorize).status, 404);

  // The launcher URL signs the dashboard in once.
  const HttpResponse landing = fetch("GET", url);
  EXPECT_EQ(landing.status, 200);
  EXPECT_NE(landing.body.find(R"(<span id="account">Signed in</span>)"), std::string::npos);
  // A second use of the same code gets a redirect, not the signed-in page.
  EXPECT_EQ(fetch("GET", url).status, 302);
  EXPECT_NE(fetch("GET", base + "/").body.find("Not signed in"), std::string::npos);

  // The stored session opens the next dashboard without the browser, with a new code.
  const std::string again = sign_in(sandbox.app, base, /*fresh=*/false, fast);
  EXPECT_TRUE(again.starts_with(base + "/auth/launcher?code=")) << again;
  EXPECT_NE(again, url);
  // Still one call: the second sign-in did not open the browser again.
  EXPECT_EQ(sandbox.app.recording_opener().calls().size(), 1u);
}

TEST_F(StandinAccount, TheServerRefusesStrangersAndStaleSecrets) {
  auto key = load_or_create_launcher_key(launcher_key_path());
  ASSERT_TRUE(key);
  const std::string callback =
      "redirect_uri=" + percent_encode_except_unreserved(base + "/auth/tarsel/callback") +
      "&handoff=1";
  const std::string authorize = base + "/api/v1/user/tarsel/authorize-url?" + callback;
  const std::string poll = base + "/api/v1/user/tarsel/handoff/poll";
  const std::string session = base + "/api/v1/user/launcher-session";
  // A key that is not the launcher's.
  const std::string stranger(64, 'a');

  auto granted = account_http_request("GET", authorize, *key, std::nullopt, std::nullopt);
  ASSERT_TRUE(granted);
  ASSERT_EQ(granted->status, 200);
  // The hand-off's id and secret are reused below to build a valid poll and two refused ones.
  const auto& handoff = granted->body["data"]["handoff"];
  EXPECT_EQ(handoff["expires_in"], 600);
  const nlohmann::json pending = {{"id", handoff["id"]}, {"secret", handoff["secret"]}};
  const nlohmann::json wrong_secret = {{"id", handoff["id"]}, {"secret", "guess"}};
  const nlohmann::json unknown = {{"id", "0000"}, {"secret", handoff["secret"]}};

  struct Case {
    const char* what;
    const char* method;
    std::string url;
    std::string key;
    std::optional<std::string> token;
    std::optional<nlohmann::json> body;
    uint16_t status;
  };
  // The cases run in order against one hand-off. The valid poll in the middle, and the check after
  // the loop, show that refused polls neither spend nor cancel it.
  const Case cases[] = {
      {"authorize, another key", "GET", authorize, stranger, std::nullopt, std::nullopt, 403},
      {"authorize, no key", "GET", authorize, "", std::nullopt, std::nullopt, 403},
      {"authorize, foreign callback", "GET",
       base +
           "/api/v1/user/tarsel/authorize-url?redirect_uri=http%3A%2F%2Fevil.example%2F&handoff=1",
       *key, std::nullopt, std::nullopt, 400},
      {"poll, another key", "POST", poll, stranger, std::nullopt, pending, 403},
      {"poll, pending", "POST", poll, *key, std::nullopt, pending, 200},
      {"poll, wrong secret", "POST", poll, *key, std::nullopt, wrong_secret, 403},
      {"poll, unknown hand-off", "POST", poll, *key, std::nullopt, unknown, 404},
      {"poll, no body", "POST", poll, *key, std::nullopt, std::nullopt, 400},
      {"session, another key", "POST", session, stranger, "token", std::nullopt, 403},
      {"session, unknown token", "POST", session, *key, "token", std::nullopt, 401},
      {"session, no token", "POST", session, *key, std::nullopt, std::nullopt, 401},
  };
  for (const Case& c : cases) {
    auto response = account_http_request(c.method, c.url, c.key, c.token, c.body);
    ASSERT_TRUE(response) << c.what;
    EXPECT_EQ(response->status, c.status) << c.what;
  }
  // After all the refusals the hand-off is still waiting for the browser.
  auto still_pending = account_http_request("POST", poll, *key, std::nullopt, pending);
  ASSERT_TRUE(still_pending);
  EXPECT_EQ(still_pending->body["data"]["status"], "pending");
}

}  // namespace
}  // namespace morvane
