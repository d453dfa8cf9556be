#include "util/yaml_document.h"

#include <gtest/gtest.h>

#include "child_run.h"
#include "server/config_values.h"
#include "server/deployment.h"
#include "server/install_flow.h"
#include "temp_dir.h"
#include "test_files.h"

namespace morvane {
namespace {

using testing::run_in_child;
using testing::TempDir;
using testing::write_test_file;

// A hang fails the test when the child is ended, instead of holding the suite.
constexpr unsigned kDeadlineSeconds = 60;

// Streams on which yaml-cpp's own document loop never ends, its memory growing as it goes.
const char* const kEndlessForYamlCpp[] = {",", ",\nport: 1\n", "!t,", ",=", "[1],\n"};

// 570 bytes: nine anchored lists of ten aliases each stand for a billion nodes.
std::string alias_bomb() {
  std::string text = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i <= 9; ++i) {
    text += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [";
    for (int j = 0; j < 10; ++j) text += (j ? ", *l" : "*l") + std::to_string(i - 1);
    text += "]\n";
  }
  return text;
}

TEST(YamlDocument, HoldsNoneOrOneDocument) {
  const struct {
    std::string text;
    std::optional<bool> document;  // nullopt: refused; false: no document
  } cases[] = {
      {"", false},
      {"# only a comment\n", false},
      {"a: 1\n", true},
      {"a: 1\n...\n", true},
      {"%YAML 1.2\n---\n", true},
      {"a: 1\n---\nb: 2\n", std::nullopt},
      {"--- a\n--- b\n", std::nullopt},
      {"]", std::nullopt},
      {"a: [1\n", std::nullopt},
      {"*undefined", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto loaded = load_yaml_document(c.text);
    ASSERT_EQ(loaded.has_value(), c.document.has_value()) << c.text;
    if (loaded) {
      EXPECT_EQ(loaded->has_value(), *c.document) << c.text;
    }
  }
  EXPECT_EQ(load_one_yaml_document("a: 1\n")->begin()->second.Scalar(), "1");
  EXPECT_FALSE(load_one_yaml_document("# nothing\n"));
}

TEST(YamlDocument, StreamsThatYamlCppReadsForEverAreRefusedAtOnce) {
  EXPECT_TRUE(run_in_child(
      [] {
        for (const char* text : kEndlessForYamlCpp) EXPECT_FALSE(load_yaml_document(text)) << text;
      },
      kDeadlineSeconds));
}

TEST(YamlDocument, EveryReaderGivesNothingForThemAndGoesOn) {
  EXPECT_TRUE(run_in_child(
      [] {
        TempDir dir;
        write_test_file(dir.path() / ".mvctl-managed", "");
        for (const std::string& text : {std::string(kEndlessForYamlCpp[0]), alias_bomb()}) {
          write_test_file(dir.path() / "deployment.yaml", text);
          write_test_file(dir.path() / "config.yaml", text);
          EXPECT_FALSE(read_deployment_file(dir.path()));
          EXPECT_FALSE(native_debug_port(dir.path()));
          EXPECT_FALSE(read_config_document(dir.path() / "config.yaml"));
        }
      },
      kDeadlineSeconds));
}

TEST(YamlDocument, AliasesThatExpandTooFarOrWithoutEndAreRefused) {
  EXPECT_EQ(alias_bomb().size(), 570u);
  EXPECT_TRUE(
      run_in_child([] { EXPECT_FALSE(load_yaml_document(alias_bomb())); }, kDeadlineSeconds));
  // An alias inside its own anchor is a cycle.
  EXPECT_FALSE(load_yaml_document("&a [*a]\n"));
  EXPECT_FALSE(load_yaml_document("a: &x {b: [1, *x]}\n"));

  // Each alias of a list of 1000 scalars adds 1000 nodes to a walk, one of [x] adds one.
  std::string text = "- &one [x]\n- &many [x";
  for (int i = 1; i < 1000; ++i) text += ", x";
  text += "]\n";
  for (uint64_t added = 0; added < kMaxYamlAliasNodes; added += 1000) text += "- *many\n";
  EXPECT_TRUE(load_yaml_document(text));
  EXPECT_FALSE(load_yaml_document(text + "- *one\n"));
}

TEST(YamlDocument, AliasesWithinBoundsReadAsTheirAnchors) {
  TempDir dir;
  write_test_file(dir.path() / "config.yaml",
                  "r: &r 6379\ndefaults: &d {enabled: true, backend: [redis, *r]}\nkest: *d\n");
  const auto values = config_values(read_config_document(dir.path() / "config.yaml"));
  EXPECT_EQ(values["kest.enabled"], true);
  EXPECT_EQ(values["kest.backend"], nlohmann::ordered_json({"redis", 6379}));
}

}  // namespace
}  // namespace morvane
