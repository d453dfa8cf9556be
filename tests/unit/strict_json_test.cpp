#include "util/strict_json.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

const json::json_pointer kRoot;

TEST(StrictJson, AcceptsOneValueWithJsonWhitespaceAround) {
  auto v = parse_strict_json(" \t\r\n{\"ok\":true}\n");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->value["ok"], true);
  EXPECT_TRUE(v->repeated.empty());
}

TEST(StrictJson, RefusesWhatTheLauncherNeverAccepts) {
  const std::string deep_ok = std::string(128, '[') + std::string(128, ']');
  const std::string too_deep = std::string(129, '[') + std::string(129, ']');
  EXPECT_TRUE(parse_strict_json(deep_ok));
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"byte-order mark", "\xEF\xBB\xBF{}"},
      {"second value", "{\"ok\":true}\n{\"ok\":false}"},
      {"trailing text", "{} x"},
      {"invalid utf-8 in string", "\"\xFF\""},
      {"too deep", too_deep},
      {"too deep objects", std::string(64, '[') + std::string(65, '{') + "}"},
      {"form feed is not json whitespace", "\f{}"},
      // Numbers beyond double range: the library reports them with an exception of
      // another kind than its parse errors.
      {"number beyond double range", R"({"env":[],"pass_system_proxy":1e400})"},
      {"negative number beyond double range", "[-1e400]"},
      {"integer beyond double range", std::string(400, '9')},
  };
  for (const auto& c : cases) {
    Result<JsonDocument> read;
    EXPECT_NO_THROW(read = parse_strict_json(c.text)) << c.name;
    EXPECT_FALSE(read) << c.name;
  }
}

// A deep text is refused where it passes the limit, never built: the launcher would
// otherwise overflow its stack copying or printing it.
TEST(StrictJson, RefusesDeepNestingWithoutBuildingIt) {
  const std::size_t levels = 300000;
  auto read = parse_strict_json(std::string(levels, '[') + std::string(levels, ']'));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "nesting too deep");
}

TEST(StrictJson, RepeatedMembersKeepTheLastValueAndAreNotedWhereTheyStand) {
  auto read = parse_strict_json(
      R"({"ok":true,"data":{"a":1,"a":2,"list":[{"x":0},{"y/~":1,"y/~":3,"z":1,"z":4}]},"ok":1})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->value["ok"], 1);
  EXPECT_EQ(read->value["data"]["a"], 2);
  EXPECT_EQ(read->value["data"]["list"][1]["y/~"], 3);
  using Names = std::set<std::string>;
  EXPECT_EQ(read->repeated.at(kRoot), Names{"ok"});
  EXPECT_EQ(read->repeated.at(kRoot / "data"), Names{"a"});
  EXPECT_EQ(read->repeated.at(kRoot / "data" / "list" / 1), (Names{"y/~", "z"}));
  EXPECT_EQ(read->repeated.at(kRoot / "data" / "list" / 0), Names{});

  const RepeatedMembers data = read->repeated.below(kRoot / "data");
  EXPECT_EQ(data.at(kRoot), Names{"a"});
  EXPECT_EQ(data.at(kRoot / "list" / 1), (Names{"y/~", "z"}));
  EXPECT_TRUE(read->repeated.below(kRoot / "dat").empty());
}

TEST(StrictJson, SameKeyInSiblingObjectsIsNoRepeat) {
  auto read = parse_strict_json(R"([{"a":1},{"a":2}])");
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->repeated.empty());
}

TEST(RecordMembers, ObjectAndArrayForms) {
  auto object = parse_strict_json(R"({"b":2,"a":1,"x":9})").value();
  auto by_name = record_members(object.value, {"a", "b", "c"}, object.repeated.at(kRoot));
  ASSERT_TRUE(by_name);
  EXPECT_EQ(*by_name->at("a"), 1);
  EXPECT_EQ(*by_name->at("b"), 2);
  EXPECT_EQ(by_name->count("c"), 0u);
  EXPECT_EQ(by_name->count("x"), 0u);

  auto array = parse_strict_json(R"([1,2])").value();
  auto by_order = record_members(array.value, {"a", "b"}, {});
  ASSERT_TRUE(by_order);
  EXPECT_EQ(*by_order->at("b"), 2);
  EXPECT_FALSE(record_members(array.value, {"a", "b", "c"}, {}));
  EXPECT_FALSE(record_members(parse_strict_json("\"s\"")->value, {"a"}, {}));
}

TEST(RecordMembers, OnlyTheRecordsOwnMembersMayNotRepeat) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c : {Case{R"({"a":1,"a":2})", "duplicate field `a`"},
                        Case{R"({"x":1,"a":3,"x":{}})", "duplicate field `x`"}}) {
    auto own = parse_strict_json(c.text).value();
    auto refused = record_members(own.value, {"a", "b"}, own.repeated.at(kRoot));
    ASSERT_FALSE(refused) << c.text;
    EXPECT_EQ(refused.error(), c.error);
  }

  auto deeper = parse_strict_json(R"({"x":{"y":1,"y":2},"a":[{"z":1,"z":2}]})").value();
  auto read = record_members(deeper.value, {"a", "b"}, deeper.repeated.at(kRoot));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read->at("a"), json::parse(R"([{"z":2}])"));
}

}  // namespace
}  // namespace morvane
