// Opening the dashboard from the control panel and from the tray.

#include "dashboard/dashboard_command.h"

#include <gtest/gtest.h>

#include "commands/dispatcher.h"

#include <thread>

#include "dashboard/dashboard_window.h"
#include "dashboard_sandbox.h"
#include "fake_account_server.h"
#include "recording_http_server.h"

namespace morvane {
namespace {

using testing::AccountScript;
using testing::FakeAccountServer;
using testing::FakeWindow;
using testing::RecordingHttpServer;

// Runs before the sandbox, which needs its address.
struct TelemetryRecorder {
  RecordingHttpServer telemetry;
};

// Telemetry is on and posts to a local recorder, so that each "open_dashboard" report
// can be seen.
class DashboardCommand : protected TelemetryRecorder, public testing::DashboardSandbox {
 protected:
  DashboardCommand() : DashboardSandbox(telemetry.url("/telemetry")) {}

  // The "source" of every report received, once `count` have arrived.
  std::vector<std::string> reported_sources(size_t count) {
    EXPECT_TRUE(telemetry.wait_for_requests(count, std::chrono::seconds(10)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // and no more than that
    std::vector<std::string> sources;
    for (const auto& request : telemetry.requests()) {
      auto document = nlohmann::json::parse(request.body);
      EXPECT_EQ(document["operation"], "open_dashboard");
      sources.push_back(document["features"]["source"]);
    }
    return sources;
  }

  // The open_dashboard command through the dispatcher, as the page invokes it.
  Result<IpcValue> invoke(IpcPayload payload) {
    std::optional<Result<IpcValue>> reply;
    EXPECT_TRUE(dispatch_command(app, "open_dashboard", payload,
                                 [&](Result<IpcValue> r) { reply = std::move(r); }));
    app.wait_for_tasks();
    return reply.value();
  }
  static IpcPayload args(nlohmann::json value) { return IpcPayload{std::move(value), false}; }

  FakeAccountServer server{AccountScript::no_handoff()};
};

TEST_F(DashboardCommand, WithoutAnInstalledServerNothingHappens) {
  app.add_window("main", FakeWindow{false, true, false, "morvane://localhost/", std::nullopt});
  EXPECT_EQ(show_dashboard(app, "panel").error(), "Morvane is not installed");
  EXPECT_EQ(invoke(args({{"source", "x"}})).error(), "Morvane is not installed");
  tray_open_dashboard(app);
  app.wait_for_tasks();
  EXPECT_FALSE(app.window_exists(kDashboardLabel));
  // The tray shows the control panel instead.
  auto main = app.window("main");
  EXPECT_TRUE(main->visible && !main->minimized && main->focused);

  // Nothing was reported: the first report is the one after the install.
  install(server.endpoint());
  ASSERT_TRUE(invoke(args(nlohmann::json::object())));
  EXPECT_EQ(reported_sources(1), std::vector<std::string>{"panel"});
}

TEST_F(DashboardCommand, OpensTheWindowInTheBackground) {
  install(server.endpoint() + "/");
  EXPECT_EQ(invoke(args({{"source", nullptr}})), IpcValue(nullptr));
  app.wait_for_tasks();
  auto window = app.window(kDashboardLabel);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->url, server.endpoint() + "/");
  EXPECT_EQ(reported_sources(1), std::vector<std::string>{"panel"});
}

TEST_F(DashboardCommand, BringsAnOpenWindowForward) {
  install(server.endpoint());
  app.add_window(kDashboardLabel, FakeWindow{false, true, false, "http://x/page", std::nullopt});
  EXPECT_EQ(invoke(args({{"source", ""}})), IpcValue(nullptr));
  tray_open_dashboard(app);
  app.wait_for_tasks();
  auto window = app.window(kDashboardLabel);
  EXPECT_TRUE(window->visible && !window->minimized && window->focused);
  EXPECT_EQ(window->url, "http://x/page");
  EXPECT_FALSE(window->desc);
  EXPECT_TRUE(server.requests().empty());
  auto sources = reported_sources(2);
  std::sort(sources.begin(), sources.end());
  EXPECT_EQ(sources, (std::vector<std::string>{"", "tray"}));
}

// A failure to show the open window, or then to focus it, is the result (after a failed
// show the focus is not tried); the tray then shows the control panel instead.
TEST_F(DashboardCommand, AWindowThatCannotBeShownOrFocusedIsTheFailure) {
  install(server.endpoint());
  for (const std::string op : {"show_window", "focus_window"}) {
    SCOPED_TRACE(op);
    testing::FakeApp app;
    app.add_window("main", FakeWindow{false, true, false, "morvane://localhost/", std::nullopt});
    app.add_window(kDashboardLabel, FakeWindow{false, true, false, "http://x/", std::nullopt});
    app.fail_window_op(op, kDashboardLabel, "cannot " + op);
    EXPECT_EQ(show_dashboard(app, std::nullopt), fail("cannot " + op));
    const auto window = app.window(kDashboardLabel);
    EXPECT_EQ(window->visible, op == "focus_window");
    EXPECT_FALSE(window->focused);
    EXPECT_FALSE(app.window("main")->visible);

    tray_open_dashboard(app);
    const auto main = app.window("main");
    EXPECT_TRUE(main->visible && !main->minimized && main->focused);
  }
}

TEST_F(DashboardCommand, DoesNothingMoreWhileASignInRuns) {
  install(server.endpoint());
  sign_in_in_progress = true;
  EXPECT_TRUE(show_dashboard(app, std::nullopt));
  app.wait_for_tasks();
  EXPECT_FALSE(app.window_exists(kDashboardLabel));
  EXPECT_EQ(reported_sources(1), std::vector<std::string>{"panel"});
}

TEST_F(DashboardCommand, RefusesASourceThatIsNoText) {
  install(server.endpoint());
  for (const auto& payload :
       {args({{"source", 5}}), args({{"source", {1}}}), IpcPayload{nullptr, true}}) {
    auto reply = invoke(payload);
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with("invalid args `source` for command `open_dashboard`"))
        << reply.error();
  }
  // Nothing was reported for them.
  ASSERT_TRUE(show_dashboard(app, "after"));
  EXPECT_EQ(reported_sources(1), std::vector<std::string>{"after"});
}

}  // namespace
}  // namespace morvane
