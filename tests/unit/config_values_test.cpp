/*
 * Tests reading config.yaml into a fixed set of dotted setting names. read_config_document parses
 * the file and yields no document for bad syntax, a second document, duplicate keys or invalid
 * UTF-8. config_values walks each name's parts through nested mappings and gives null wherever a
 * part is missing or is not a mapping. values_of runs both over a text written into a temporary
 * directory.
 */
#include "server/config_values.h"

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "test_files.h"

namespace morvane {
namespace {

using testing::TempDir;
using testing::write_test_file;

// The values for a config.yaml of this text; "no document" when it is not read as one.
nlohmann::ordered_json values_of(const std::string& text) {
  TempDir dir;
  write_test_file(dir.path() / "config.yaml", text);
  return config_values(read_config_document(dir.path() / "config.yaml"));
}

// The values of a document that provides none of the names.
nlohmann::json all_null() {
  return {{"api.webhook_prefix", nullptr},
          {"kest.backend", nullptr},
          {"kest.enabled", nullptr},
          {"plugin.github_mirror.enabled", nullptr},
          {"plugin.tool_call_timeout_seconds", nullptr},
          {"proxy.http", nullptr},
          {"proxy.https", nullptr}};
}

// The result is an ordered_json whose members come in ascending name order, even for an empty
// document.
TEST(ConfigValues, MembersInAscendingNameOrder) {
  std::vector<std::string> names;
  const auto values = values_of("");
  for (const auto& [name, value] : values.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"api.webhook_prefix", "kest.backend", "kest.enabled",
                                             "plugin.github_mirror.enabled",
                                             "plugin.tool_call_timeout_seconds", "proxy.http",
                                             "proxy.https"}));
}

TEST(ConfigValues, WalksTheNestedMappingsOfEachKey) {
  nlohmann::json expected = all_null();
  expected["proxy.http"] = "http://proxy:3128";
  // Converting to nlohmann::json compares values without regard to member order.
  EXPECT_EQ(nlohmann::json(values_of("proxy:\n  http: http://proxy:3128\n")), expected);

  expected = all_null();
  expected["plugin.tool_call_timeout_seconds"] = 180;
  expected["kest.enabled"] = false;
  expected["plugin.github_mirror.enabled"] = true;
  expected["kest.backend"] = nlohmann::json{{"kind", "redis"}, {"hosts", {"a", 1, 2.5, nullptr}}};
  const auto values = values_of(
      "plugin:\n  tool_call_timeout_seconds: 180\n  github_mirror: {enabled: true}\n"
      "kest:\n  enabled: false\n  backend: {kind: redis, hosts: [a, 1, 2.5, ~]}\n");
  EXPECT_EQ(nlohmann::json(values), expected);
  // 180 must stay an integer rather than become a double.
  EXPECT_TRUE(values["plugin.tool_call_timeout_seconds"].is_number_integer());
}

// A top-level key spelled proxy.http does not count, nor does a scalar or sequence where a mapping
// is needed, a top-level sequence, or a key of different case.
TEST(ConfigValues, MissingPartsNonMappingsAndDottedTopLevelNamesGiveNull) {
  for (const char* text : {"proxy.http: x\n", "proxy: x\n", "proxy: [http]\n", "- proxy\n",
                           "proxy:\n  HTTP: x\n", "plugin: {github_mirror: 1}\n"}) {
    EXPECT_EQ(nlohmann::json(values_of(text)), all_null()) << text;
  }
}

TEST(ConfigValues, ScalarsAndKeysByTheCoreSchema) {
  const struct {
    const char* backend;  // the YAML of kest.backend
    nlohmann::json expected;
  } cases[] = {
      {"yes", "yes"},
      {"'180'", "180"},
      {"0x10", 16},
      {"1.5", 1.5},
      {"1e3", 1000.0},
      {".inf", nullptr},
      {".nan", nullptr},
      {"~", nullptr},
      {"18446744073709551615", 18446744073709551615ull},
      {"!!str 5", "5"},
      {"!secret abc", {{"secret", "abc"}}},
      {"!wrap {a: 1}", {{"wrap", {{"a", 1}}}}},
      {"!!binary aGk=", {{"!binary", "aGk="}}},
      {"{1: a, true: b, 1.5: c, x: d}", {{"1", "a"}, {"true", "b"}, {"1.5", "c"}, {"x", "d"}}},
      {"{1: a, '1': b}", {{"1", "b"}}},  // two keys of one name: the later wins
      {"{~: a}", nullptr},               // a key that makes no name fails the value
      {"{.nan: a}", nullptr},
      {"{[1]: a}", nullptr},
      {"{!t k: a}", nullptr},
      {"!!int abc", nullptr},  // a tag that does not fit
  };
  for (const auto& c : cases) {
    auto values = values_of(std::string("kest:\n  enabled: true\n  backend: ") + c.backend + "\n");
    EXPECT_EQ(nlohmann::json(values["kest.backend"]), c.expected) << c.backend;
    EXPECT_EQ(values["kest.enabled"], true) << c.backend;  // other keys are not affected
  }
}

// A missing file, an unclosed bracket, a second document, a repeated top-level key or invalid
// UTF-8 give no document. With no document, every name is null.
TEST(ConfigValues, NoDocumentGivesNullEverywhere) {
  TempDir dir;
  EXPECT_FALSE(read_config_document(dir.path() / "missing.yaml"));
  for (const std::string& text :
       {std::string("proxy: [\n"), std::string("proxy: {http: a}\n---\nx: 1\n"),
        std::string("proxy: {http: a}\nproxy: {http: b}\n"),
        std::string("proxy: {http: \"\xff\"}\n")}) {
    write_test_file(dir.path() / "c.yaml", text);
    EXPECT_FALSE(read_config_document(dir.path() / "c.yaml")) << text;
  }
  EXPECT_EQ(nlohmann::json(config_values(std::nullopt)), all_null());
  // An empty file is a valid document that holds nothing.
  write_test_file(dir.path() / "empty.yaml", "# nothing yet\n");
  EXPECT_TRUE(read_config_document(dir.path() / "empty.yaml"));
}

}  // namespace
}  // namespace morvane
