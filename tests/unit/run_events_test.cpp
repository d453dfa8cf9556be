/*
 * Tests the handlers the event loop calls: on_window_event for close and focus, on_run_event for
 * exit requests, ready and exit, and on_second_instance. Most tests use FakeApp, which records
 * window state and exit requests. The two fixture tests use PanelSandbox's app instead.
 */
#include "app/run_events.h"

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "fake_app.h"
#include "panel_sandbox.h"

namespace morvane {
namespace {

using testing::FakeApp;
using testing::FakeWindow;

class RunEventsClose : public testing::PanelSandbox {};

// With a tray icon to bring it back the window hides; without one, closing it quits as the
// tray's quit item does (here: no installed server, so the launcher ends at once).
TEST_F(RunEventsClose, ClosingTheMainWindowHidesItOnlyWhileATrayIconIsShown) {
  struct Row {
    bool tray_shown;
    bool visible_after;
    std::vector<int> exits;
  };
  // With a tray shown, the window is hidden and no exit is requested. Without one, it stays
  // visible and one exit with code 0 is requested. In both rows the close itself is prevented.
  for (const Row& row : {Row{true, false, {}}, Row{false, true, {0}}}) {
    SCOPED_TRACE(row.tray_shown);
    FakeApp app;
    app.set_tray_shown(row.tray_shown);
    app.add_window("main");
    WindowEvent close{WindowEvent::Kind::CloseRequested, false};
    on_window_event(app, "main", close);
    EXPECT_TRUE(close.prevent_close);
    EXPECT_EQ(app.window("main")->visible, row.visible_after);
    EXPECT_EQ(app.exit_requests(), row.exits);
  }
}

TEST(RunEvents, OtherWindowsCloseAndOtherEventsAreIgnored) {
  FakeApp app;
  app.add_window("main");
  app.add_window("dashboard");
  WindowEvent close{WindowEvent::Kind::CloseRequested, false};
  on_window_event(app, "dashboard", close);
  // A window other than "main" closes normally: prevent_close stays false and the handler does not
  // hide it.
  EXPECT_FALSE(close.prevent_close);
  EXPECT_TRUE(app.window("dashboard")->visible);
  WindowEvent focus{WindowEvent::Kind::Focused, false};
  on_window_event(app, "main", focus);
  EXPECT_TRUE(app.window("main")->visible);
}

TEST(RunEvents, AnExitRequestWithoutACodeIsRefused) {
  FakeApp app;
  // Only a request without a code is refused; codes 0, 1 and 101 all pass through.
  RunEvent without_code{RunEvent::Kind::ExitRequested, std::nullopt, false};
  on_run_event(app, without_code);
  EXPECT_TRUE(without_code.prevent_exit);
  for (int code : {0, 1, 101}) {
    RunEvent with_code{RunEvent::Kind::ExitRequested, code, false};
    on_run_event(app, with_code);
    EXPECT_FALSE(with_code.prevent_exit) << code;
  }
}

class RunEventsExit : public testing::PanelSandbox {};

TEST_F(RunEventsExit, TheExitEventRunsTheExitStepOnce) {
  app.add_window("main");
  RunEvent ready{RunEvent::Kind::Ready, std::nullopt, false};
  on_run_event(app, ready);
  // Ready leaves the shutdown step alone; only Exit sets shutdown_handled and hides the main
  // window.
  EXPECT_FALSE(app.state().shutdown_handled);
  RunEvent exit{RunEvent::Kind::Exit, 0, false};
  on_run_event(app, exit);
  EXPECT_TRUE(app.state().shutdown_handled);
  EXPECT_FALSE(app.window("main")->visible);
}

TEST(RunEvents, ASecondLaunchBringsTheMainWindowForward) {
  FakeApp app;
  app.add_window("main", FakeWindow{false, true, false, "", std::nullopt});
  // The second launch's arguments and working directory play no part here: the hidden, minimized
  // window is shown, restored and focused.
  on_second_instance(app, {"morvane-desktop", "--x"}, "/elsewhere");
  auto window = app.window("main");
  EXPECT_TRUE(window->visible);
  EXPECT_FALSE(window->minimized);
  EXPECT_TRUE(window->focused);
}

}  // namespace
}  // namespace morvane
