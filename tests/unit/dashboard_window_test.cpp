// The dashboard window task and the sign-in resume, against a scripted local server.

#include "dashboard/dashboard_window.h"

#include <gtest/gtest.h>

#include "config/app_config.h"
#include "dashboard/navigation_guard.h"
#include "dashboard/resume_sign_in.h"
#include "dashboard_sandbox.h"
#include "fake_account_server.h"

namespace morvane {
namespace {

using testing::AccountScript;
using testing::FakeAccountServer;
using testing::FakeWindow;

// A 20-millisecond pacing with the remaining field left at its default, so the tests that pass it
// poll quickly instead of at the real interval.
const PollPacing kFast{std::chrono::milliseconds(20), {}};

using DashboardWindow = testing::DashboardSandbox;

// With a session token on disk and the default server script, the hand-off answers code-1. The
// window therefore opens at /auth/launcher?code=code-1, and the trailing slash of the given
// endpoint is not doubled.
TEST_F(DashboardWindow, OpensAtTheLauncherUrlWithItsFixedShape) {
  FakeAccountServer server;
  write(session_file(), R"({"token":"new-token"})");
  open_dashboard_window(app, server.endpoint() + "/", kFast);

  auto window = app.window(kDashboardLabel);
  ASSERT_TRUE(window && window->desc);
  const WebWindowDesc& desc = *window->desc;
  EXPECT_EQ(desc.url, server.endpoint() + "/auth/launcher?code=code-1");
  EXPECT_EQ(desc.title, "Morvane");
  EXPECT_EQ(desc.width, 1280);
  EXPECT_EQ(desc.height, 820);
  EXPECT_EQ(desc.min_width, 900);
  EXPECT_EQ(desc.min_height, 600);
  EXPECT_TRUE(desc.center);
  // The init script must publish the same desktop-info JSON the app version produces, wrapped in
  // Object.freeze, so the page cannot modify it.
  EXPECT_NE(desc.init_script.find("window.__MORVANE_DESKTOP__ = Object.freeze(" +
                                  desktop_info_json(DesktopInfo{std::string(kAppVersion)}) + ");"),
            std::string::npos);
  // Fixes the JSON shape: a single "version" member holding the string as given.
  EXPECT_EQ(desktop_info_json(DesktopInfo{"0.1.0-beta.2"}), R"({"version":"0.1.0-beta.2"})");
  // The guard watches the window, for the endpoint it was given.
  ASSERT_TRUE(desc.on_navigation);
  // A gesture is recorded by input() and passed on by consent(). A same-endpoint page is allowed
  // without one, while an outside link is denied in the window and passed to the opener instead.
  UserGesture click;
  click.input();
  EXPECT_EQ(desc.on_navigation({server.endpoint() + "/settings"}), NavigationVerdict::Allow);
  EXPECT_EQ(desc.on_navigation({"https://example.com/", click.consent()}), NavigationVerdict::Deny);
  EXPECT_EQ(app.recording_opener().calls().back().target, "https://example.com/");
}

// The no_handoff script gives no launcher code, so the window opens at the bare endpoint, with the
// doubled trailing slash reduced to one.
TEST_F(DashboardWindow, OpensAtTheServerAddressWithoutASession) {
  FakeAccountServer server(AccountScript::no_handoff());
  open_dashboard_window(app, server.endpoint() + "//", kFast);
  auto window = app.window(kDashboardLabel);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->url, server.endpoint() + "/");
}

// A window already under the label is shown, unminimized and focused, keeps its own URL and gets
// no new description, so nothing is built a second time.
TEST_F(DashboardWindow, AWindowThatAppearedMeanwhileIsOnlyBroughtForward) {
  FakeAccountServer server(AccountScript::no_handoff());
  app.add_window(kDashboardLabel, FakeWindow{false, true, false, "http://x/page", std::nullopt});
  open_dashboard_window(app, server.endpoint(), kFast);
  auto window = app.window(kDashboardLabel);
  EXPECT_TRUE(window->visible && !window->minimized && window->focused);
  EXPECT_EQ(window->url, "http://x/page");
  EXPECT_FALSE(window->desc);
}

// Without a scheme the endpoint fails URL parsing. The parser's message goes to stderr, and no
// window is created.
TEST_F(DashboardWindow, AnEndpointThatIsNoUrlIsReportedAndOpensNothing) {
  ::testing::internal::CaptureStderr();
  open_dashboard_window(app, "127.0.0.1:5300", kFast);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to open the Morvane window: relative URL without a base\n");
  EXPECT_FALSE(app.window_exists(kDashboardLabel));
}

// This is the page's own sign-in, sent to an outside authorize URL that redirects back to
// /auth/tarsel/callback. The guard denies it in every case, and it starts the launcher's resume
// task only for a spent user gesture while no task is running.
TEST_F(DashboardWindow, ThePageOwnSignInIsReplacedByTheLaunchersWhenTheUserStartsIt) {
  FakeAccountServer server;
  app.add_window(kDashboardLabel,
                 FakeWindow{false, true, false, server.endpoint() + "/login", std::nullopt});
  NavigationGuard guard(app, server.endpoint(), parse_url(server.endpoint()).value());
  const std::string page_sign_in =
      "https://accounts.example/authorize?redirect_uri=" + server.endpoint() +
      "/auth/tarsel/callback";
  // The page, a frame or a timer by itself: nothing starts.
  EXPECT_EQ(guard.on_navigation({page_sign_in}), NavigationVerdict::Deny);
  EXPECT_EQ(app.spawn_count(), 0u);
  // The user's click (also when the server's redirect leads there).
  UserGesture gesture;
  gesture.input();
  EXPECT_EQ(guard.on_navigation({page_sign_in, gesture.consent()}), NavigationVerdict::Deny);
  // Starting the hand-off consumes the gesture, so one click can start at most one task.
  EXPECT_FALSE(gesture.unspent());
  // Another click while the hand-off runs starts nothing more.
  gesture.input();
  EXPECT_EQ(guard.on_navigation({page_sign_in, gesture.consent()}), NavigationVerdict::Deny);
  EXPECT_EQ(app.spawn_count(), 1u);
  // The resume task fetches the authorize URL from the server, opens it, then polls until the
  // launcher code is available.
  app.wait_for_tasks();  // the resume task, with the real 1.5-second poll

  auto window = app.window(kDashboardLabel);
  EXPECT_EQ(window->url, server.endpoint() + "/auth/launcher?code=code-1");
  EXPECT_TRUE(window->visible && !window->minimized && window->focused);
  // The page's own sign-in never reached the browser; the launcher's hand-off did, once.
  EXPECT_EQ(server.requests_to("/api/v1/user/tarsel/authorize-url").size(), 1u);
  ASSERT_EQ(app.recording_opener().calls().size(), 1u);
  EXPECT_EQ(app.recording_opener().calls()[0].target, "https://accounts.example/authorize");

  // Once it has ended, the user may start another.
  EXPECT_EQ(guard.on_navigation({page_sign_in, gesture.consent()}), NavigationVerdict::Deny);
  // After the first task has finished, the same kind of click spawns a second task.
  EXPECT_EQ(app.spawn_count(), 2u);
  app.wait_for_tasks();
}

// Each case has one condition under which no launcher URL can be built: no hand-off from the
// server, or an endpoint that carries a path of its own. In both, the resume only raises the
// existing window.
TEST_F(DashboardWindow, TheResumeOnlyRaisesTheWindowWithoutALauncherUrl) {
  struct Case {
    const char* name;
    AccountScript script;
    std::string endpoint_path;
  };
  const Case cases[] = {
      {"no hand-off", AccountScript::no_handoff(), ""},
      {"endpoint with a path of its own", AccountScript{}, "/base/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAccountServer server(c.script);
    // A local FakeApp shadows the fixture's one, so each case starts with only the window it adds.
    testing::FakeApp app;
    app.add_window(kDashboardLabel, FakeWindow{false, true, false, "http://x/page", std::nullopt});
    resume_sign_in(app, server.endpoint() + c.endpoint_path, kFast);
    auto window = app.window(kDashboardLabel);
    EXPECT_EQ(window->url, "http://x/page");
    EXPECT_TRUE(window->visible && !window->minimized && window->focused);
  }
}

// No window exists under the label, and the resume creates none.
TEST_F(DashboardWindow, TheResumeDoesNothingOnceTheWindowIsClosed) {
  FakeAccountServer server;
  resume_sign_in(app, server.endpoint(), kFast);
  EXPECT_TRUE(app.window_labels().empty());
}

}  // namespace
}  // namespace morvane
