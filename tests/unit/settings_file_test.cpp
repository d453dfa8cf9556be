/*
 * Tests how the desktop settings, a variable list and an optional pass-system-proxy flag, are read
 * from text, written as pretty JSON, and stored in and loaded from the app config directory.
 * Parsing accepts an object or an array of env then flag, and each variable as a pair or a
 * name/value object. It refuses repeated members, wrong types, out-of-range numbers and trailing
 * text. Loading turns any failure into the defaults without removing the file, and storing writes
 * through a temporary sibling, leaving the file 0600 in a 0700 directory.
 */
#include "server/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fake_app.h"
#include "platform/files.h"
#include "reduced_privileges.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "test_files.h"

namespace morvane {
namespace {

using testing::FakeApp;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_test_file;

TEST(SettingsText, ReadsEveryAcceptedForm) {
  const DesktopSettings defaults;
  const DesktopSettings a1{{{"A", "1"}}, false};
  // Unknown members are skipped even when they repeat keys inside themselves, and a null flag
  // means unset. A member repeated at the level being read, a third element in a pair, a missing
  // or non-text value, a null env and a non-boolean flag are all refused. An empty or blank text,
  // and "null", are refused too.
  const struct {
    const char* text;
    std::optional<DesktopSettings> expected;
  } cases[] = {
      {"{}", defaults},
      {"[]", defaults},
      {" \n\t{ } \r\n", defaults},
      {R"({"pass_system_proxy": null})", defaults},
      {R"({"env": [["A", "1"]], "pass_system_proxy": false})", a1},
      {R"([[{"name": "A", "value": "1"}], false])", a1},
      {R"({"pass_system_proxy": false, "other": {"x": 1}, "env": [{"value": "1", "name": "A", "note": 2}]})",
       a1},
      {R"([[]])", defaults},
      {R"({"env": [["B","2"],["B","2"]], "pass_system_proxy": true})",
       DesktopSettings{{{"B", "2"}, {"B", "2"}}, true}},
      // A member repeated inside a skipped member's value is that value's business.
      {R"({"env": [{"name": "A", "value": "1", "note": {"a": 1, "a": 2}}], "x": {"a": 1, "a": 2}, "pass_system_proxy": false})",
       a1},
      {"", std::nullopt},
      {"null", std::nullopt},
      {"   ", std::nullopt},
      {R"({"env": [], "env": []})", std::nullopt},
      {R"({"env": [], "x": 1, "x": 1})", std::nullopt},
      {R"({"env": [{"name": "A", "value": "1", "value": "2"}]})", std::nullopt},
      {R"([[{"name": "A", "value": "1", "name": "B"}]])", std::nullopt},
      {R"({"env": [], "pass_system_proxy": 1e400})", std::nullopt},
      {R"({"env": [["A", "1", "x"]]})", std::nullopt},
      {R"({"env": [{"name": "A"}]})", std::nullopt},
      {R"({"env": [{"name": "A", "value": 1}]})", std::nullopt},
      {R"({"env": null})", std::nullopt},
      {R"({"pass_system_proxy": 1})", std::nullopt},
      {R"([[], false, 1])", std::nullopt},
      {R"([null])", std::nullopt},
      {R"({} x)", std::nullopt},
      {"\xEF\xBB\xBF{}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_settings(c.text), c.expected) << c.text;
}

TEST(SettingsText, WritesThePrettyFormAndReadsItBack) {
  // An unset flag is left out of the written text. The second case shows quotes, backslashes,
  // newlines and control bytes escaped, while the other bytes are written as they are.
  EXPECT_EQ(render_settings({}), "{\n  \"env\": []\n}");
  const DesktopSettings settings{{{"A", "1"}, {"Q\"\\\n", "\xc3\xa9\x01"}}, false};
  EXPECT_EQ(render_settings(settings),
            "{\n"
            "  \"env\": [\n"
            "    {\n"
            "      \"name\": \"A\",\n"
            "      \"value\": \"1\"\n"
            "    },\n"
            "    {\n"
            "      \"name\": \"Q\\\"\\\\\\n\",\n"
            "      \"value\": \"\xc3\xa9\\u0001\"\n"
            "    }\n"
            "  ],\n"
            "  \"pass_system_proxy\": false\n"
            "}");
  // Reading back what was written gives the same settings.
  EXPECT_EQ(parse_settings(render_settings(settings)), settings);
}

class SettingsFile : public ::testing::Test {
 protected:
  // Pointing XDG_CONFIG_HOME at the temp directory fixes where `file` must land.
  SettingsFile() { env.set("XDG_CONFIG_HOME", config.path().string()); }
  TempDir config;
  ScopedEnv env;
  FakeApp app;
  std::filesystem::path file = config.path() / "app.morvane.desktop/settings.json";
};

TEST_F(SettingsFile, StoresPrivatelyThroughATemporarySiblingAndLoadsBack) {
  // An unset flag survives the round trip as unset.
  const DesktopSettings settings{{{"TOKEN", "secret"}}, std::nullopt};
  ASSERT_TRUE(store_settings(app, settings));
  EXPECT_EQ(settings_file_path(app), file);
  EXPECT_EQ(load_settings(app), settings);
  EXPECT_EQ(testing::file_mode(file), 0600u);
  EXPECT_EQ(testing::file_mode(file.parent_path()), 0700u);
  // The temporary sibling is gone once the rename has put the file in place.
  EXPECT_FALSE(std::filesystem::exists(temporary_sibling(file)));
}

TEST_F(SettingsFile, FaultsGiveTheDefaultsAndLeaveTheFile) {
  // A missing file, an invalid value byte, a non-boolean flag and an out-of-range number each load
  // as defaults. The last assertion checks the file is still there.
  EXPECT_EQ(load_settings(app), DesktopSettings{});
  write_test_file(file, "{\"env\": [[\"A\", \"\xff\"]]}");
  EXPECT_EQ(load_settings(app), DesktopSettings{});
  write_test_file(file, R"({"env": [["A", "1"]], "pass_system_proxy": 1})");
  EXPECT_EQ(load_settings(app), DesktopSettings{});
  write_test_file(file, R"({"env": [["A", "1"]], "pass_system_proxy": 1e400})");
  EXPECT_EQ(load_settings(app), DesktopSettings{});
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(SettingsFile, SetPassSystemProxyKeepsTheVariables) {
  // A file that does not parse counts as defaults and is replaced. A later call changes only the
  // flag and keeps the stored variables.
  write_test_file(file, "not json");
  ASSERT_TRUE(set_pass_system_proxy(app, true));
  EXPECT_EQ(load_settings(app), (DesktopSettings{{}, true}));
  ASSERT_TRUE(store_settings(app, {{{"A", "1"}}, std::nullopt}));
  ASSERT_TRUE(set_pass_system_proxy(app, false));
  EXPECT_EQ(load_settings(app), (DesktopSettings{{{"A", "1"}}, false}));
}

TEST(SettingsFileWithoutDirectory, StoreFails) {
  ScopedEnv config;
  config.set("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv home;
  home.set("HOME", std::nullopt);
  // Without a config directory, storing and setting the flag fail with one message, and loading
  // gives defaults.
  const auto expect_no_directory = [] {
    FakeApp app;
    ASSERT_FALSE(settings_file_path(app));
    EXPECT_EQ(store_settings(app, {}).error(), "no app config directory");
    EXPECT_EQ(set_pass_system_proxy(app, true).error(), "no app config directory");
    EXPECT_EQ(load_settings(app), DesktopSettings{});
  };
  // Only a user the password database does not know has no home left.
  FakeApp app;
  if (!settings_file_path(app)) {
    expect_no_directory();
  } else if (geteuid() == 0) {
    EXPECT_TRUE(testing::run_as_unknown_user(expect_no_directory));
  } else {
    GTEST_SKIP() << "the password database names a home (root runs this as an unknown user)";
  }
}

}  // namespace
}  // namespace morvane
