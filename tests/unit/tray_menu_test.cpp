/*
 * Checks that build_tray_menu yields its ten entries in a fixed order, with separators. The labels
 * come from tray_label, which takes an override first, then the locale's defaults. The defaults
 * are Chinese when a language variable says so and English otherwise. menu_entries renders each
 * item as "id=text" and each separator as "---".
 */
#include "app/tray_menu.h"

#include <gtest/gtest.h>

#include "panel_sandbox.h"

namespace morvane {
namespace {

using testing::menu_entries;
using testing::PanelSandbox;

class TrayMenu : public PanelSandbox {};

// Seven labelled items and three separators make up the ten entries.
TEST_F(TrayMenu, TenEntriesInOrderWithEnglishDefaults) {
  auto menu = build_tray_menu(app, {});
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu_entries(*menu),
            (std::vector<std::string>{"panel=Open control panel", "dashboard=Open Morvane", "---",
                                      "start=Start", "stop=Stop", "settings=Settings", "---",
                                      "cloud=Need 24/7 uptime? Try Morvane Cloud", "---",
                                      "quit=Quit (stops Morvane)"}));
}

// In these cases LANG and LC_ALL are both consulted. A value starting with zh in either case
// selects Chinese even when the other variable names English, while a bare "z" does not.
TEST_F(TrayMenu, ChineseDefaultsWhenAnyLanguageVariableSaysSo) {
  const struct {
    const char* lang;
    const char* lc_all;
    bool chinese;
  } cases[] = {
      {nullptr, "zh_CN.UTF-8", true},
      {"en_US.UTF-8", "ZH_TW", true},  // a variable that says otherwise does not end the search
      {"en_US.UTF-8", nullptr, false},
      {"z", nullptr, false},
  };
  for (const auto& c : cases) {
    env.set("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
    env.set("LC_ALL", c.lc_all ? std::optional<std::string>(c.lc_all) : std::nullopt);
    auto menu = build_tray_menu(app, {});
    ASSERT_TRUE(menu);
    EXPECT_EQ((*menu)[0].text, c.chinese ? "打开控制面板" : "Open control panel")
        << (c.lang ? c.lang : "-") << " " << (c.lc_all ? c.lc_all : "-");
    // Index 9 is the quit item, the last of the ten entries.
    EXPECT_EQ((*menu)[9].text, c.chinese ? "退出（停止 Morvane）" : "Quit (stops Morvane)");
    // Seven labels, one for each non-separator item.
    EXPECT_EQ(default_tray_labels().size(), 7u);
  }
}

TEST_F(TrayMenu, OverridesWinEvenWhenEmptyAndUnknownKeysAreIgnored) {
  // An empty override still replaces the default. The unknown key "bogus" and the empty key add no
  // entry.
  auto menu = build_tray_menu(app, {{"quit", ""}, {"start", "Go"}, {"bogus", "x"}, {"", "y"}});
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu_entries(*menu), (std::vector<std::string>{
                                     "panel=Open control panel", "dashboard=Open Morvane", "---",
                                     "start=Go", "stop=Stop", "settings=Settings", "---",
                                     "cloud=Need 24/7 uptime? Try Morvane Cloud", "---", "quit="}));
}

TEST(TrayLabel, OverrideThenDefaultThenEmpty) {
  const TrayLabels defaults{{"panel", "P"}};
  EXPECT_EQ(tray_label({{"panel", "X"}}, defaults, "panel"), "X");
  EXPECT_EQ(tray_label({{"panel", ""}}, defaults, "panel"), "");
  EXPECT_EQ(tray_label({}, defaults, "panel"), "P");
  // Keys are matched exactly: "Panel" finds neither an override nor a default and yields an empty
  // label.
  EXPECT_EQ(tray_label({}, defaults, "Panel"), "");
}

}  // namespace
}  // namespace morvane
