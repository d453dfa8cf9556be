/*
 * Tests send_telemetry's single HTTP POST and the track path, which builds an event document and
 * posts it from a thread of its own. A RecordingHttpServer on loopback records each request's
 * method, target, headers and body, and expect_telemetry_post pins the exact header set. The
 * sandbox environment chooses the endpoint through MORVANE_DESKTOP_TELEMETRY_URL and the switch
 * through MORVANE_TELEMETRY. Proxy variables are pointed at a dead port to show they are ignored.
 * Further cases cover error statuses, redirects, endpoints that are not HTTP, a silent server's
 * time-out, the stored state, and a refused thread start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "config/app_config.h"
#include "instance_record.h"
#include "platform/files.h"
#include "recording_http_server.h"
#include "server/home.h"
#include "server/mvctl_version_cache.h"
#include "telemetry/event_catalogue.h"
#include "telemetry/instance_id.h"
#include "telemetry/send_telemetry.h"
#include "telemetry/telemetry_endpoint.h"
#include "telemetry/telemetry_state.h"
#include "telemetry/track.h"
#include "telemetry_sandbox.h"
#include "thread_start_refusal.h"

namespace morvane {
namespace {

using nlohmann::json;
using testing::RecordedRequest;
using testing::RecordingHttpServer;
using namespace std::chrono_literals;

// The keys are out of order and one value is non-ASCII, so the posted body must show the keys
// sorted and the two-byte character kept as raw UTF-8 rather than escaped.
const json kDocument = {{"b", 1}, {"a", "\xC3\xA9"}, {"features", {{"os", "linux"}}}};

class TelemetryDelivery : public testing::TelemetrySandbox {
 protected:
  // Proxy variables pointing at a port where nothing listens: a request that used them
  // could never reach the server.
  void point_proxies_at_a_dead_port() {
    const std::string dead = "http://127.0.0.1:" + std::to_string(testing::dead_loopback_port());
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
      env.set(name, dead);
    }
  }
};

// Checks that a request is exactly the telemetry POST. Content-Length must equal the body's byte
// count, and no header outside this list may appear.
void expect_telemetry_post(const RecordedRequest& request, const std::string& body) {
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/v1/telemetry");
  EXPECT_EQ(request.header_values("User-Agent"),
            std::vector<std::string>{"morvane-desktop/" + std::string(kAppVersion)});
  EXPECT_EQ(request.header_values("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(request.header_values("Content-Length"),
            std::vector<std::string>{std::to_string(body.size())});
  EXPECT_EQ(request.header_values("Accept"), std::vector<std::string>{"*/*"});
  EXPECT_EQ(request.header_values("Accept-Encoding"), std::vector<std::string>{"gzip"});
  // An empty list means the client sent no Expect header, so it never waits for a continue reply.
  EXPECT_EQ(request.header_values("Expect"), std::vector<std::string>{});
  // The client's own: one request per connection.
  EXPECT_EQ(request.header_values("Connection"), std::vector<std::string>{"close"});
  // The six headers checked above plus Host make seven, so any extra header fails the test.
  EXPECT_EQ(request.headers.size(), 7u);  // and Host
  EXPECT_EQ(request.body, body);
}

TEST_F(TelemetryDelivery, PostsCompactJsonDirectlyWhateverTheProxyVariablesSay) {
  point_proxies_at_a_dead_port();
  RecordingHttpServer server;
  // Every proxy variable points at a dead port, so one recorded request shows the post went
  // straight to the server.
  send_telemetry(server.url("/api/v1/telemetry"), kDocument);
  ASSERT_EQ(server.requests().size(), 1u);
  expect_telemetry_post(server.requests()[0], R"({"a":"é","b":1,"features":{"os":"linux"}})");
}

TEST_F(TelemetryDelivery, ALargeBodyGoesOutAtOnceWithoutAskingToContinue) {
  RecordingHttpServer server;
  // The body is 2000 bytes. The 900 ms bound shows the body was not held back waiting for a
  // continue reply.
  const json document = {{"error", std::string(2000, 'x')}};
  const auto started = std::chrono::steady_clock::now();
  send_telemetry(server.url("/api/v1/telemetry"), document);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms);
  ASSERT_EQ(server.requests().size(), 1u);
  expect_telemetry_post(server.requests()[0], document.dump());
}

TEST_F(TelemetryDelivery, AnyStatusEndsTheDeliveryQuietly) {
  // Each status, including a redirect, gets exactly one request and no retry.
  for (int status : {500, 404, 302}) {
    RecordingHttpServer server({.status = status, .body = "nope"});
    send_telemetry(server.url("/api/v1/telemetry"), kDocument);
    EXPECT_EQ(server.requests().size(), 1u) << status;
  }
  // A redirect is not followed.
  RecordingHttpServer target;
  // The Location header points at a second server; zero connections there show the 307 was not
  // followed.
  RecordingHttpServer redirecting({.status = 307, .headers = {{"Location", target.url("/")}}});
  send_telemetry(redirecting.url("/api/v1/telemetry"), kDocument);
  EXPECT_EQ(target.connections(), 0);
}

TEST_F(TelemetryDelivery, EndpointsThatAreNotHttpSendNothing) {
  RecordingHttpServer server;
  const std::string port = std::to_string(server.port());
  // None of these has an http scheme. Several name the listening port, so zero connections show
  // they are refused by their form and not because the server cannot be reached. Each must also
  // return within a second.
  const std::vector<std::string> endpoints = {"",
                                              "not a url",
                                              "127.0.0.1:" + port + "/api/v1/telemetry",
                                              "ftp://127.0.0.1:" + port + "/",
                                              "file:///etc/passwd",
                                              "gopher://127.0.0.1:" + port + "/"};
  for (const std::string& endpoint : endpoints) {
    const auto started = std::chrono::steady_clock::now();
    send_telemetry(endpoint, kDocument);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << endpoint;
  }
  EXPECT_EQ(server.connections(), 0);
}

TEST_F(TelemetryDelivery, ASilentEndpointIsGivenUpAfterEightSeconds) {
  // The silent server records the request but never answers. send_telemetry must give up after its
  // eight-second time-out, checked between 7.9 s and 12 s to leave room for scheduling.
  RecordingHttpServer server({.silent = true});
  const auto started = std::chrono::steady_clock::now();
  send_telemetry(server.url("/api/v1/telemetry"), kDocument);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_GE(took, 7900ms);
  EXPECT_LT(took, 12s);
}

// The whole road: track() on the caller's thread, the post from a thread of its own.
TEST_F(TelemetryDelivery, TrackPostsTheWholeDocument) {
  // The same proxy setup as the direct test, now reached through track and its sender thread.
  point_proxies_at_a_dead_port();
  RecordingHttpServer server;
  env.set("MORVANE_DESKTOP_TELEMETRY_URL", server.url("/api/v1/telemetry"));
  // LANG feeds the locale feature of the document.
  env.set("LANG", "de_DE.UTF-8");
  const std::string home = (root.path() / "home").string();
  // The version is sent also while an install is pending.
  const auto instance = desktop_instance_dir();
  testing::write_instance_record(instance, 5300, "2.4.1");
  testing::write_install_pending_marker(instance);
  // The cache is process-wide and keeps its first text: another test may have set it.
  set_mvctl_version("0.9.3");

  // A failed start run carrying a failed step. The duration is overwritten with 1234 so the
  // fixture holds a fixed number and not a measured one.
  TelemetryEvent event = lifecycle_event(
      {"start", "panel", std::chrono::steady_clock::now(), "cannot read " + home + "/x", "pull"});
  event.duration_ms = 1234;
  track(app, std::move(event));
  // track returns before the post is made, so the test waits up to ten seconds for the request.
  ASSERT_TRUE(server.wait_for_requests(1, 10s));

  const RecordedRequest request = server.requests()[0];
  const json document = json::parse(request.body);
  const std::string event_id = document.value("event_id", "");
  const std::string instance_id = document.value("instance_id", "");
  const std::string timestamp = document.value("timestamp", "");
  // Both identifiers share one shape check but must differ, because each event gets its own
  // identifier.
  EXPECT_TRUE(is_well_formed_instance_id(event_id));
  EXPECT_TRUE(is_well_formed_instance_id(instance_id));
  EXPECT_NE(event_id, instance_id);
  // The timestamp must be UTC in whole seconds with a Z suffix.
  EXPECT_TRUE(std::regex_match(timestamp, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  // The first event made the installation's identifier and stored it.
  EXPECT_EQ(load_telemetry_state(app), (TelemetryState{instance_id, false}));

  // The fixture is the expected body, with placeholders for the values that change on each run.
  const auto fixture =
      read_file(std::string(MORVANE_SOURCE_DIR) + "/tests/fixtures/telemetry/lifecycle_event.json");
  ASSERT_TRUE(fixture);
  std::string expected = *fixture;
  while (!expected.empty() && expected.back() == '\n') expected.pop_back();
  expected = std::regex_replace(expected, std::regex("<event_id>"), event_id);
  expected = std::regex_replace(expected, std::regex("<instance_id>"), instance_id);
  expected = std::regex_replace(expected, std::regex("<timestamp>"), timestamp);
  // Reads the cache back rather than using "0.9.3", because the cache may hold the text of an
  // earlier test.
  expected = std::regex_replace(expected, std::regex("<mvctl_version>"), *mvctl_version());
  expected = std::regex_replace(expected, std::regex("<version>"), std::string(kAppVersion));
  expect_telemetry_post(request, expected);

  // Later events carry the same installation and a new event identifier.
  track(app, app_launch_event());
  ASSERT_TRUE(server.wait_for_requests(2, 10s));
  const json second = json::parse(server.requests()[1].body);
  EXPECT_EQ(second["instance_id"], instance_id);
  EXPECT_NE(second["event_id"], event_id);
  // An event without an error sends an empty string, not null.
  EXPECT_EQ(second["error"], "");
  EXPECT_EQ(second["features"]["source"], "startup");
}

// A home folder given with a trailing "/" is found in the error text all the same.
TEST_F(TelemetryDelivery, TheProfileFolderIsHiddenAlsoWhenHomeEndsInASeparator) {
  RecordingHttpServer server;
  env.set("MORVANE_DESKTOP_TELEMETRY_URL", server.url("/api/v1/telemetry"));
  const std::string home = (root.path() / "home").string();
  // HOME ends in a separator. The error text holds the home path both before "/x" and at its very
  // end, and both must still be replaced by "~".
  env.set("HOME", home + "/");
  track(app, lifecycle_event({"start", "panel", std::chrono::steady_clock::now(),
                              "cannot read " + home + "/x; home " + home, std::nullopt}));
  ASSERT_TRUE(server.wait_for_requests(1, 10s));
  EXPECT_EQ(json::parse(server.requests()[0].body)["error"], "cannot read ~/x; home ~");
}

// Counts this process's threads as the entries under /proc/self/task.
size_t thread_count() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator()));
}

TEST_F(TelemetryDelivery, DisabledTelemetryStartsNoThreadAndWritesNothing) {
  // A sender thread would stay alive against this endpoint for its whole time-out.
  RecordingHttpServer silent({.silent = true});
  env.set("MORVANE_DESKTOP_TELEMETRY_URL", silent.url("/api/v1/telemetry"));
  // The baseline count is taken before the disabled track calls, so a sender thread left running
  // would raise it.
  const size_t threads = thread_count();
  env.set("MORVANE_TELEMETRY", " Off ");
  track(app, app_launch_event());
  // Switched off through the environment, track creates no state file, so no identifier is made.
  EXPECT_FALSE(std::filesystem::exists(state_file()));

  // Switched off by the user: the stored (here malformed) identifier stays as it is.
  env.unset("MORVANE_TELEMETRY");
  // Stored off with an empty identifier, which is not well-formed. Unchanged file bytes show the
  // identifier was not replaced.
  save_telemetry_state(app, {"", true});
  const auto before = read_file(state_file());
  track(app, app_launch_event());
  EXPECT_EQ(read_file(state_file()), before);
  // The same thread count, and no connection after 100 ms, show that no sender thread started.
  EXPECT_EQ(thread_count(), threads);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(silent.connections(), 0);

  // The switch back on: the next event brings the identifier.
  RecordingHttpServer server;
  env.set("MORVANE_DESKTOP_TELEMETRY_URL", server.url("/api/v1/telemetry"));
  // With the stored switch on again, the next event posts once and stores a well-formed
  // identifier.
  save_telemetry_state(app, {"", false});
  track(app, app_launch_event());
  ASSERT_TRUE(server.wait_for_requests(1, 10s));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(is_well_formed_instance_id(load_telemetry_state(app).instance_id));
  // No deployment record: an empty core version.
  EXPECT_EQ(json::parse(server.requests()[0].body)["features"]["core_version"], "");
}

// The sender's own thread starts, the one that bounds its request's time does not: the
// event is lost as a failed post is, and the launcher lives on to send the next one.
TEST_F(TelemetryDelivery, ASenderThatGetsNoThreadForItsTimeOutLosesTheEventQuietly) {
  RecordingHttpServer server;
  env.set("MORVANE_DESKTOP_TELEMETRY_URL", server.url("/api/v1/telemetry"));
  // Thread starts are refused until allow_thread_starts. The loop polls for up to ten seconds
  // until the single refusal has happened.
  testing::refuse_thread_starts_elsewhere();
  track(app, app_launch_event());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (testing::refused_thread_starts() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(testing::refused_thread_starts(), 1);
  testing::allow_thread_starts();

  // Once threads may start, a second event must post. A connection count of one shows the lost
  // event never connected.
  track(app, app_launch_event());
  ASSERT_TRUE(server.wait_for_requests(1, 10s));
  EXPECT_EQ(server.connections(), 1);
}

TEST_F(TelemetryDelivery, EndpointComesFromTheEnvironmentUnchecked) {
  // With the variable unset, the built-in endpoint is used. It must be https and end in the API
  // path.
  EXPECT_EQ(telemetry_endpoint(), kBuiltinTelemetryEndpoint);
  EXPECT_TRUE(std::string_view(kBuiltinTelemetryEndpoint).starts_with("https://"));
  EXPECT_TRUE(std::string_view(kBuiltinTelemetryEndpoint).ends_with("/api/v1/telemetry"));
  // Any UTF-8 value, whether empty, padded with spaces or not a URL, is returned as given.
  // send_telemetry then declines the ones that are not HTTP.
  for (const std::string value : {"", " http://x ", "not a url"}) {
    env.set("MORVANE_DESKTOP_TELEMETRY_URL", value);
    EXPECT_EQ(telemetry_endpoint(), value);
  }
  // A value with a byte that is not UTF-8 is treated as unset, so the built-in endpoint is used.
  env.set("MORVANE_DESKTOP_TELEMETRY_URL", "http://\xff/");
  EXPECT_EQ(telemetry_endpoint(), kBuiltinTelemetryEndpoint);
}

}  // namespace
}  // namespace morvane
