// The small command bodies: the control panel's preferences and the cloud link.

#include <gtest/gtest.h>

#include "commands/cloud_link.h"
#include "commands/dispatcher.h"
#include "commands/ui_prefs.h"
#include "lifecycle_sandbox.h"
#include "mvctl/mvctl_slots.h"
#include "recording_http_server.h"

namespace morvane {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class PanelWrappers : public testing::LifecycleSandbox {
 protected:
  // mvctl_language_slot does not belong to app, so it is cleared before and after each test to
  // keep one test's stored code from reaching the next.
  PanelWrappers() { mvctl_language_slot().set(""); }
  ~PanelWrappers() override { mvctl_language_slot().set(""); }

  // A builder that labels each item with its override, else "default".
  static TrayMenuBuilder labelled_builder() {
    // Only "panel" and "quit" are looked up, so any other override, such as "unknown", has no
    // effect. For example {"quit": "Beenden"} gives the texts "default" and "Beenden".
    return [](App&, const TrayLabels& labels) -> Result<TrayMenu> {
      TrayMenu menu;
      for (const char* id : {"panel", "quit"}) {
        auto it = labels.find(id);
        menu.push_back({id, it == labels.end() ? "default" : it->second});
      }
      return menu;
    };
  }
  void add_main_tray() {
    TrayIconDesc desc;
    desc.id = "main";
    desc.menu = {{"old", "Old"}};
    // The tray starts with a single "Old" item, so a test can tell whether its menu was replaced.
    ASSERT_TRUE(app.create_tray(desc));
  }
  std::vector<std::string> tray_texts() {
    std::vector<std::string> texts;
    // The result is dereferenced without a check, so this helper may only be called after
    // add_main_tray.
    const auto tray = app.tray("main");
    for (const auto& entry : tray->menu) texts.push_back(entry.text);
    return texts;
  }
};

// Only exactly "zh" or "en" is stored. A region tag, upper case, a leading space, an unsupported
// code or the empty string all clear the slot to "", overwriting "previous", and the command still
// succeeds.
TEST_F(PanelWrappers, OnlyExactLanguageCodesReachMvctl) {
  const struct {
    const char* requested;
    const char* stored;
  } cases[] = {{"zh", "zh"}, {"en", "en"}, {"zh-CN", ""}, {"EN", ""},
               {"", ""},     {" en", ""},  {"fr", ""}};
  for (const auto& c : cases) {
    mvctl_language_slot().set("previous");
    ASSERT_TRUE(set_ui_prefs_command(app, {}, c.requested, labelled_builder()));
    EXPECT_EQ(mvctl_language_slot().get(), c.stored) << c.requested;
  }
}

// Each call rebuilds the menu from the given overrides only: an empty map returns every item to
// its default rather than keeping the earlier "Beenden".
TEST_F(PanelWrappers, RebuildsTheMainTrayMenuWithTheOverrides) {
  add_main_tray();
  ASSERT_TRUE(
      set_ui_prefs_command(app, {{"quit", "Beenden"}, {"unknown", "x"}}, "en", labelled_builder()));
  EXPECT_EQ(tray_texts(), (std::vector<std::string>{"default", "Beenden"}));
  ASSERT_TRUE(set_ui_prefs_command(app, {}, "en", labelled_builder()));
  EXPECT_EQ(tray_texts(), (std::vector<std::string>{"default", "default"}));
}

// With no "main" tray the command still succeeds and stores the language, and no tray is created.
TEST_F(PanelWrappers, WithoutTrayTheMenuIsDroppedAndTheLanguageStored) {
  EXPECT_TRUE(set_ui_prefs_command(app, {{"quit", "Q"}}, "zh", labelled_builder()));
  EXPECT_EQ(mvctl_language_slot().get(), "zh");
  EXPECT_FALSE(app.tray("main").has_value());
}

// The language is stored even though the rebuild fails, so storing it does not depend on the
// rebuild. The builder's error becomes the command's error.
TEST_F(PanelWrappers, LanguageSurvivesAFailedRebuild) {
  add_main_tray();
  const TrayMenuBuilder broken = [](App&, const TrayLabels&) -> Result<TrayMenu> {
    return fail("menu item creation failed");
  };
  const auto result = set_ui_prefs_command(app, {}, "zh", broken);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "menu item creation failed");
  EXPECT_EQ(mvctl_language_slot().get(), "zh");
  EXPECT_EQ(tray_texts(), std::vector<std::string>{"Old"});  // the old menu stays
}

// Through the dispatcher, the JSON keys trayLabels and mvctlLanguage reach the same command with
// the real builder. It makes seven non-separator items, ignores "nope", and the items without an
// override keep their default text.
TEST_F(PanelWrappers, SetUiPrefsCommandRebuildsTheRealTrayMenu) {
  add_main_tray();
  std::vector<Result<IpcValue>> replies;
  ASSERT_TRUE(dispatch_command(
      app, "set_ui_prefs",
      {json{{"trayLabels", {{"quit", "Beenden"}, {"nope", "x"}}}, {"mvctlLanguage", "en"}}},
      [&](Result<IpcValue> reply) { replies.push_back(reply); }));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0], IpcValue(nullptr));
  EXPECT_EQ(mvctl_language_slot().get(), "en");
  std::map<std::string, std::string> texts;
  const auto tray = app.tray("main");
  for (const auto& entry : tray->menu) {
    if (!entry.separator) texts[entry.id] = entry.text;
  }
  EXPECT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts["quit"], "Beenden");
  EXPECT_EQ(texts["panel"], "Open control panel");  // the default, in English here
}

// Called with no source, the link is reported as "panel". The second call returns the opener's
// error, yet both reports carry outcome "ok". A multiset is used so that a repeated source would
// show.
TEST_F(PanelWrappers, CloudLinkOpensTheSignUpPageAndReportsItsSource) {
  testing::RecordingHttpServer telemetry;
  post_telemetry_to(telemetry.url("/t"));

  ASSERT_TRUE(open_cloud_link(app, std::nullopt));
  app.recording_opener().fail_with("no browser");
  const auto failed = open_cloud_link(app, "tray");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no browser");

  const std::string link =
      "https://cloud.morvane.app/?utm_source=morvane_desktop&utm_medium=app&"
      "utm_campaign=desktop_beta";
  const auto calls = app.recording_opener().calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, "url");
  EXPECT_EQ(calls[0].target, link);
  EXPECT_EQ(calls[1].target, link);

  ASSERT_TRUE(telemetry.wait_for_requests(2, 10s));
  std::multiset<std::string> sources;
  for (const auto& request : telemetry.requests()) {
    const json event = json::parse(request.body);
    EXPECT_EQ(event["operation"], "cloud_cta_click");
    EXPECT_EQ(event["outcome"], "ok");
    sources.insert(event["features"]["source"].get<std::string>());
  }
  EXPECT_EQ(sources, (std::multiset<std::string>{"panel", "tray"}));
}

}  // namespace
}  // namespace morvane
