/*
 * Tests how a deployment record is read. parse_deployment_record is checked against a table of
 * YAML texts typed by the core schema, and the two helpers beneath it are checked on their own:
 * yaml_scalar for typing and check_unique_keys for duplicates. The file readers are checked inside
 * a temporary MORVANE_HOME. read_deployment_file requires a regular-file marker beside
 * deployment.yaml. read_deployment and require_installed also hide the record while an
 * install-pending entry exists.
 */
#include "server/deployment.h"

#include <gtest/gtest.h>

#include "scoped_env.h"
#include "server/home.h"
#include "temp_dir.h"
#include "test_files.h"
#include "util/yaml_core.h"

namespace morvane {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_test_file;

// The smallest accepted record: an in-range integer port, a string endpoint and a string version.
// Most cases below append to it.
constexpr const char* kValid = "port: 5300\nendpoint: http://127.0.0.1:5300\ncore_version: 4.0.1\n";

// 0x14B4 is 5300 and is accepted. A quoted port, a float port, or a version written as 4.0 (a
// float) has the wrong type. Known keys may not repeat, even with one spelling quoted and one
// plain, while an unknown key may.
TEST(DeploymentRecord, ReadsTheTextByExactCoreSchemaTypes) {
  const struct {
    const char* name;
    std::string text;
    bool valid;
  } cases[] = {
      {"plain record", kValid, true},
      {"extra keys of any kind", std::string(kValid) + "name: desktop\nextra: [1, {a: b}]\n", true},
      {"quoted texts", "port: 1\nendpoint: 'x'\ncore_version: \"4.0\"\n", true},
      {"hex port", "port: 0x14B4\nendpoint: e\ncore_version: v\n", true},
      {"uninstalled false", std::string(kValid) + "uninstalled: false\n", true},
      {"uninstalled with a bool tag", std::string(kValid) + "uninstalled: !!bool false\n", true},
      {"duplicate unknown key", std::string(kValid) + "x: 1\nx: 2\n", true},
      {"empty file", "", false},
      {"only a comment", "# nothing\n", false},
      {"two documents", std::string(kValid) + "---\n" + kValid, false},
      {"not a mapping", "- 1\n- 2\n", false},
      {"not YAML", "port: [\n", false},
      {"missing core_version", "port: 5300\nendpoint: e\n", false},
      {"port out of range", "port: 70000\nendpoint: e\ncore_version: v\n", false},
      {"negative port", "port: -1\nendpoint: e\ncore_version: v\n", false},
      {"quoted port", "port: \"5300\"\nendpoint: e\ncore_version: v\n", false},
      {"float port", "port: 5300.0\nendpoint: e\ncore_version: v\n", false},
      {"port given twice", std::string(kValid) + "port: 5301\n", false},
      {"port quoted and plain", std::string(kValid) + "\"port\": 5301\n", false},
      {"version as a number", "port: 1\nendpoint: e\ncore_version: 4.0\n", false},
      {"endpoint null", "port: 1\nendpoint:\ncore_version: v\n", false},
      {"uninstalled yes is a string", std::string(kValid) + "uninstalled: yes\n", false},
      {"custom tag", "port: !port 1\nendpoint: e\ncore_version: v\n", false},
  };
  // The loop checks only whether a record is produced. The field values are checked once, on
  // kValid.
  for (const auto& c : cases) {
    auto record = parse_deployment_record(c.text);
    EXPECT_EQ(record.has_value(), c.valid) << c.name;
  }
  auto record = parse_deployment_record(kValid);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->port, 5300);
  EXPECT_EQ(record->endpoint, "http://127.0.0.1:5300");
  EXPECT_EQ(record->core_version, "4.0.1");
}

TEST(YamlCore, TypesPlainScalarsByTheCoreSchema) {
  // Each text is loaded as the value of key v and typed. By the core schema, yes and on stay
  // strings, 0o17 is octal 15, and 012 is decimal 12. 1_000 is a string, an integer too large for
  // int64 keeps its digits, and !!int abc cannot be typed at all.
  auto typed = [](const std::string& text) { return *yaml_scalar(YAML::Load("v: " + text)["v"]); };
  EXPECT_EQ(typed("yes"), YamlScalar{std::string("yes")});
  EXPECT_EQ(typed("on"), YamlScalar{std::string("on")});
  EXPECT_EQ(typed("True"), YamlScalar{true});
  EXPECT_EQ(typed("~"), YamlScalar{YamlNull{}});
  EXPECT_EQ(typed("0o17"), YamlScalar{int64_t{15}});
  EXPECT_EQ(typed("+12"), YamlScalar{int64_t{12}});
  EXPECT_EQ(typed("012"), YamlScalar{int64_t{12}});
  EXPECT_EQ(typed("1_000"), YamlScalar{std::string("1_000")});
  EXPECT_EQ(typed("1e3"), YamlScalar{1000.0});
  EXPECT_EQ(typed("'12'"), YamlScalar{std::string("12")});
  EXPECT_EQ(typed("!!str 12"), YamlScalar{std::string("12")});
  EXPECT_EQ(typed("99999999999999999999"), YamlScalar{YamlBigInt{"99999999999999999999"}});
  EXPECT_FALSE(yaml_scalar(YAML::Load("v: !!int abc")["v"]));
}

// Keys are compared by their typed value. 16 and 0x10 are equal, as are 1.0 and 1.00, 0.0 and
// -0.0, and ~ and null. 1 and '1' differ by type, and a NaN key equals no other key.
TEST(YamlCore, FindsKeysGivenTwiceAtAnyDepth) {
  EXPECT_TRUE(check_unique_keys(YAML::Load("a: {b: 1, c: 2}\nd: [{e: 1}]")));
  EXPECT_FALSE(check_unique_keys(YAML::Load("a: {b: 1, b: 2}")));
  EXPECT_FALSE(check_unique_keys(YAML::Load("d: [{e: 1, 'e': 2}]")));
  EXPECT_FALSE(check_unique_keys(YAML::Load("16: a\n0x10: b")));
  EXPECT_TRUE(check_unique_keys(YAML::Load("1: a\n'1': b")));
  EXPECT_FALSE(check_unique_keys(YAML::Load("1.0: a\n1.00: b")));
  EXPECT_FALSE(check_unique_keys(YAML::Load("0.0: a\n-0.0: b")));
  EXPECT_TRUE(check_unique_keys(YAML::Load(".nan: a\n.NaN: b")));  // NaN equals nothing
  EXPECT_FALSE(check_unique_keys(YAML::Load("~: a\nnull: b")));
  EXPECT_FALSE(check_unique_keys(YAML::Load("99999999999999999999: a\n99999999999999999999: b")));
}

// Each test gets an empty home directory, and dir is the desktop instance directory inside it.
class DeploymentFiles : public ::testing::Test {
 protected:
  DeploymentFiles() {
    // The variable must be set before desktop_instance_dir is asked, or dir would resolve outside
    // the temporary home.
    env.set("MORVANE_HOME", home.path().string());
    dir = desktop_instance_dir();
  }
  TempDir home;
  ScopedEnv env;
  std::filesystem::path dir;

  // Writes the empty marker file and the record text, just as an installed instance has them.
  void install(const std::string& yaml = kValid) {
    write_test_file(dir / ".mvctl-managed", "");
    write_test_file(dir / "deployment.yaml", yaml);
  }
};

// A missing marker and a directory in the marker's place both give no record. A symlink to a
// regular file is accepted.
TEST_F(DeploymentFiles, NeedsTheManagedMarkerAsARegularFile) {
  write_test_file(dir / "deployment.yaml", kValid);
  EXPECT_FALSE(read_deployment_file(dir));
  std::filesystem::create_directories(dir / ".mvctl-managed");
  EXPECT_FALSE(read_deployment_file(dir));
  std::filesystem::remove(dir / ".mvctl-managed");
  write_test_file(home.path() / "marker", "");
  std::filesystem::create_symlink(home.path() / "marker", dir / ".mvctl-managed");
  EXPECT_TRUE(read_deployment_file(dir));
}

// A record marked as uninstalled gives no record, and so does a text holding the invalid UTF-8
// byte 0xff.
TEST_F(DeploymentFiles, UninstalledOrNotUtf8GivesNoRecord) {
  install(std::string(kValid) + "uninstalled: true\n");
  EXPECT_FALSE(read_deployment_file(dir));
  install(std::string(kValid) + "note: \xff\n");
  EXPECT_FALSE(read_deployment_file(dir));
}

TEST_F(DeploymentFiles, InstallPendingHidesTheRecordFromAllButTheFileReader) {
  install();
  EXPECT_EQ(require_installed().value(), "http://127.0.0.1:5300");
  // A directory is enough, since any entry at the pending path counts.
  std::filesystem::create_directories(install_pending_path(dir));  // any entry counts
  EXPECT_TRUE(install_pending(dir));
  EXPECT_FALSE(read_deployment(dir));
  EXPECT_EQ(require_installed().error(), "Morvane is not installed");
  EXPECT_TRUE(read_deployment_file(dir));
}

// With no files at all, each reader reports nothing, and require_installed gives its fixed
// message.
TEST_F(DeploymentFiles, NothingInstalled) {
  EXPECT_FALSE(install_pending(dir));
  EXPECT_FALSE(read_deployment(dir));
  EXPECT_EQ(require_installed().error(), "Morvane is not installed");
}

}  // namespace
}  // namespace morvane
