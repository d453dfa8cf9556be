#include "app/tray_handlers.h"

#include <gtest/gtest.h>

#include <set>

#include "app/setup.h"
#include "app/tray_menu.h"
#include "commands/dispatcher.h"
#include "instance_record.h"
#include "recording_http_server.h"
#include "standin_fixture.h"
#include "test_files.h"

namespace morvane {
namespace {

using nlohmann::json;
using testing::FakeWindow;
using testing::menu_entries;

class Tray : public ::testing::Test {
 protected:
  // Clearing the language variables keeps the default labels in English, which the menu
  // comparisons rely on.
  Tray() {
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"}) sandbox.env.unset(name);
    // The main window starts in a state that main_in_front() reports as false, so each test can
    // see a handler bring it forward.
    app().add_window("main", FakeWindow{false, true, false, "", std::nullopt});
    app().add_window("dashboard");
    // A start that launches no server, so that nothing outlives the test.
    sandbox.script(json::array(
        {{{"match", {"start"}}, {"steps", {{{"stdout", R"({"ok":true,"data":{}})"}}}}}}));
  }
  // Waits for the handlers' tasks so none of them still uses the sandbox after it is destroyed.
  ~Tray() override { app().wait_for_tasks(); }

  testing::FakeApp& app() { return sandbox.app; }
  // A record whose port answers the health probe when `healthy`.
  void install(bool healthy) {
    // With healthy the record names the recording server's port, so the health probe gets an
    // answer; otherwise it names a loopback port that nothing listens on.
    testing::write_instance_record(sandbox.instance_dir(),
                                   healthy ? health.port() : testing::dead_loopback_port());
  }

  bool main_in_front() {
    auto main = app().window("main");
    return main->visible && !main->minimized && main->focused;
  }
  // The first word of each mvctl call, once the launcher's tasks have ended.
  std::vector<std::string> mvctl_words() {
    // Waiting first makes every call started by a handler show up in sandbox.calls().
    app().wait_for_tasks();
    std::vector<std::string> out;
    for (const auto& call : sandbox.calls()) out.push_back(call["argv"][0]);
    return out;
  }

  testing::RecordingHttpServer health;
  testing::StandinSandbox sandbox;
};

TEST_F(Tray, PanelItemAndLeftButtonReleaseBringTheMainWindowForward) {
  on_tray_menu_event(app(), "panel");
  EXPECT_TRUE(main_in_front());

  // The main window is put back into its hidden starting state before the icon events are tried.
  app().add_window("main", FakeWindow{false, true, false, "", std::nullopt});
  const TrayIconEvent ignored[] = {
      {TrayIconEvent::Kind::Click, MouseButton::Left, ButtonState::Down},
      {TrayIconEvent::Kind::Click, MouseButton::Right, ButtonState::Up},
      {TrayIconEvent::Kind::Click, MouseButton::Middle, ButtonState::Up},
      {TrayIconEvent::Kind::DoubleClick, MouseButton::Left, ButtonState::Up},
      {TrayIconEvent::Kind::Enter, MouseButton::Left, ButtonState::Up},
      {TrayIconEvent::Kind::Move, MouseButton::Left, ButtonState::Up},
      {TrayIconEvent::Kind::Leave, MouseButton::Left, ButtonState::Up},
  };
  // None of these brings the main window forward: a press, other buttons, double clicks and hover
  // events are all ignored.
  for (const auto& event : ignored) on_tray_icon_event(app(), event);
  EXPECT_FALSE(app().window("main")->visible);
  // Only a left-button click, on its release, shows and focuses the main window.
  on_tray_icon_event(app(), {TrayIconEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
  EXPECT_TRUE(main_in_front());
}

TEST_F(Tray, UnknownIdsDoNothing) {
  // Ids are matched exactly, so case, trailing spaces, the empty id and the separator are all
  // ignored.
  for (const char* id : {"Panel", "panel ", "", "separator", "open"}) on_tray_menu_event(app(), id);
  EXPECT_FALSE(app().window("main")->visible);
  EXPECT_TRUE(app().events().empty());
  EXPECT_TRUE(app().exit_requests().empty());
  EXPECT_TRUE(app().recording_opener().calls().empty());
}

TEST_F(Tray, SettingsShowsTheMainWindowAndTellsOnlyItsPage) {
  on_tray_menu_event(app(), "settings");
  EXPECT_TRUE(main_in_front());
  const auto events = app().events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "main");
  EXPECT_EQ(events[0].event, "open-settings");
  EXPECT_EQ(events[0].payload, nullptr);
}

// With current_op already set, stop and start start nothing and leave current_op and last_error
// untouched. Start still brings the window forward.
TEST_F(Tray, StartAndStopWhileBusyChangeNothingAndStartStillShowsTheWindow) {
  install(false);
  app().state().current_op.set("install");
  app().state().last_error.set("earlier");
  on_tray_menu_event(app(), "stop");
  EXPECT_FALSE(app().window("main")->visible);
  on_tray_menu_event(app(), "start");
  EXPECT_TRUE(main_in_front());
  EXPECT_EQ(app().state().current_op.get(), "install");
  EXPECT_EQ(app().state().last_error.get(), "earlier");
  EXPECT_TRUE(mvctl_words().empty());
}

TEST_F(Tray, StartRunsTheOperationFromTheTray) {
  install(false);
  on_tray_menu_event(app(), "start");
  EXPECT_TRUE(main_in_front());
  EXPECT_EQ(mvctl_words(), std::vector<std::string>{"start"});
}

TEST_F(Tray, CloudOpensTheSignUpLink) {
  on_tray_menu_event(app(), "cloud");
  const auto calls = app().recording_opener().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].target,
            "https://cloud.morvane.app/?utm_source=morvane_desktop&utm_medium=app&utm_campaign="
            "desktop_beta");
  // fail_with makes the next open fail; the handler drops that failure without raising anything.
  app().recording_opener().fail_with("no browser");
  on_tray_menu_event(app(), "cloud");  // a failure is dropped
}

// A telemetry.json that no reader can take (a number beyond double range) counts as the
// default record: the item still opens the link and reports it, on the GTK thread.
TEST_F(Tray, CloudOpensTheLinkWhateverTelemetryJsonHolds) {
  testing::RecordingHttpServer telemetry;
  // A nullopt here unsets the variable, and the telemetry reports then go to the local recording
  // server.
  sandbox.env.set("MORVANE_TELEMETRY", std::nullopt);
  sandbox.env.set("MORVANE_DESKTOP_TELEMETRY_URL", telemetry.url("/t"));
  testing::write_test_file(sandbox.root.path() / "config/app.morvane.desktop/telemetry.json",
                           R"({"instance_id":"x","disabled":1e400})");
  on_tray_menu_event(app(), "cloud");
  EXPECT_EQ(app().recording_opener().calls().size(), 1u);
  EXPECT_TRUE(telemetry.wait_for_requests(1, std::chrono::seconds(10)));
}

TEST_F(Tray, DashboardShowsTheMainWindowWhenThereIsNothingToOpen) {
  on_tray_menu_event(app(), "dashboard");
  app().wait_for_tasks();
  EXPECT_TRUE(main_in_front());
  // With nothing installed there is no address to load, so no dashboard window is given a desc.
  EXPECT_FALSE(app().window_exists("dashboard") && app().window("dashboard")->desc);
}

TEST_F(Tray, QuitWithoutAnInstallEndsAtOnce) {
  on_tray_menu_event(app(), "quit");
  // Exit code 0 is asked for at once; no stop call is made and no operation is recorded.
  EXPECT_EQ(app().exit_requests(), std::vector<int>{0});
  EXPECT_TRUE(mvctl_words().empty());
  EXPECT_EQ(app().state().current_op.get(), std::nullopt);
}

TEST_F(Tray, QuitWhileAnotherOperationRunsEndsAtOnceLeavingTheExitStepToStopTheServer) {
  install(true);
  sandbox.mark_install_pending();  // the record reader of quit does not look at the marker
  app().state().current_op.set("upgrade");
  on_tray_menu_event(app(), "quit");
  EXPECT_EQ(app().exit_requests(), std::vector<int>{0});
  // The running upgrade keeps current_op, and quit exits without calling stop itself.
  EXPECT_EQ(app().state().current_op.get(), "upgrade");
  EXPECT_TRUE(mvctl_words().empty());
}

// With a healthy install, quit hides both windows, runs mvctl stop, then exits with 0 and marks
// the shutdown as handled.
TEST_F(Tray, QuitHidesEveryWindowAndTheQuitOperationStopsTheServerAndEnds) {
  install(true);
  on_tray_menu_event(app(), "quit");
  EXPECT_FALSE(app().window("main")->visible);
  EXPECT_FALSE(app().window("dashboard")->visible);
  EXPECT_EQ(mvctl_words(), std::vector<std::string>{"stop"});
  EXPECT_EQ(app().exit_requests(), std::vector<int>{0});
  EXPECT_TRUE(app().state().shutdown_handled);  // the exit step will have nothing to do
}

TEST_F(Tray, SetupCreatesTheTrayAndReportsTheLaunch) {
  ASSERT_TRUE(setup_app(app()));
  auto tray = app().tray("main");
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->tooltip, "Morvane");
  EXPECT_FALSE(tray->menu_on_left_click);
  // The tray's menu must equal a menu built with no overrides, and a left click must not open it.
  EXPECT_EQ(menu_entries(tray->menu), menu_entries(*build_tray_menu(app(), {})));
  EXPECT_EQ(menu_entries(tray->menu).front(), "panel=Open control panel");
  tray->on_menu("panel");
  EXPECT_TRUE(main_in_front());
  app().add_window("main", FakeWindow{false, false, false, "", std::nullopt});
  tray->on_icon({TrayIconEvent::Kind::Click, MouseButton::Left, ButtonState::Up});
  EXPECT_TRUE(main_in_front());
  // Nothing installed: no start; the start-up task asks mvctl for its version.
  EXPECT_EQ(mvctl_words(), std::vector<std::string>{"version"});
}

TEST_F(Tray, SetupStopsWithoutABundleIcon) {
  app().set_has_icon(false);
  // Without the bundle icon setup fails with "bundle icon" before any tray is made.
  EXPECT_EQ(setup_app(app()), fail("bundle icon"));
  EXPECT_FALSE(app().tray_exists("main"));
}

TEST_F(Tray, SetupStartsAnInstalledServerThatDoesNotAnswer) {
  // A start is expected only when a server is installed, does not answer, and has no unfinished
  // install. A version call is expected in every case.
  const struct {
    const char* name;
    bool installed;
    bool healthy;
    bool pending;
    bool started;
  } cases[] = {
      {"not installed", false, false, false, false},
      {"installed and healthy", true, true, false, false},
      {"installed, install unfinished", true, false, true, false},
      {"installed and not answering", true, false, false, true},
  };
  for (const auto& c : cases) {
    // Removing home and the log before each case clears the previous case's record and calls.
    std::filesystem::remove_all(sandbox.root.path() / "home");
    std::filesystem::remove(sandbox.log_path);
    if (c.installed) install(c.healthy);
    if (c.pending) sandbox.mark_install_pending();
    testing::FakeApp fresh;
    fresh.set_sidecar(&sandbox.service);
    ASSERT_TRUE(setup_app(fresh)) << c.name;
    fresh.wait_for_tasks();
    std::multiset<std::string> words;
    for (const auto& call : sandbox.calls()) words.insert(call["argv"][0]);
    EXPECT_EQ(words.count("start"), c.started ? 1u : 0u) << c.name;
    EXPECT_EQ(words.count("version"), 1u) << c.name;
  }
}

TEST_F(Tray, SetUiPrefsRebuildsTheMenuOnTheTray) {
  ASSERT_TRUE(setup_app(app()));
  std::optional<Result<IpcValue>> reply;
  // dispatch_command takes the command name, its JSON arguments and a callback. The callback
  // receives the reply, which must arrive and hold a success.
  EXPECT_TRUE(dispatch_command(
      app(), "set_ui_prefs",
      {json{{"trayLabels", {{"quit", ""}, {"panel", "面板"}}}, {"mvctlLanguage", "zh"}}},
      [&](Result<IpcValue> r) { reply = std::move(r); }));
  ASSERT_TRUE(reply && *reply);
  // The rebuilt menu must equal a fresh build with the same overrides. An empty override for quit
  // is kept as an empty label.
  EXPECT_EQ(menu_entries(app().tray("main")->menu),
            menu_entries(*build_tray_menu(app(), {{"quit", ""}, {"panel", "面板"}})));
  EXPECT_EQ(app().tray("main")->menu.front().text, "面板");
  EXPECT_EQ(app().tray("main")->menu.back().text, "");
}

}  // namespace
}  // namespace morvane
