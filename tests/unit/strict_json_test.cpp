#include "util/strict_json.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(StrictJson, AcceptsOneValueWithJsonWhitespaceAround) {
  auto v = parse_strict_json(" \t\r\n{\"ok\":true}\n");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)["ok"], true);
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
      {"duplicate member", R"({"ok":true,"ok":false})"},
      {"nested duplicate", R"({"a":{"b":1,"b":2}})"},
      {"second value", "{\"ok\":true}\n{\"ok\":false}"},
      {"trailing text", "{} x"},
      {"invalid utf-8 in string", "\"\xFF\""},
      {"too deep", too_deep},
      {"form feed is not json whitespace", "\f{}"},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_strict_json(c.text)) << c.name;
}

TEST(StrictJson, SameKeyInSiblingObjectsIsFine) {
  EXPECT_TRUE(parse_strict_json(R"([{"a":1},{"a":2}])"));
}

TEST(RecordMembers, ObjectAndArrayForms) {
  auto object = parse_strict_json(R"({"b":2,"a":1,"x":9})").value();
  auto by_name = record_members(object, {"a", "b", "c"});
  ASSERT_TRUE(by_name);
  EXPECT_EQ(*by_name->at("a"), 1);
  EXPECT_EQ(*by_name->at("b"), 2);
  EXPECT_EQ(by_name->count("c"), 0u);
  EXPECT_EQ(by_name->count("x"), 0u);

  auto array = parse_strict_json(R"([1,2])").value();
  auto by_order = record_members(array, {"a", "b"});
  ASSERT_TRUE(by_order);
  EXPECT_EQ(*by_order->at("b"), 2);
  EXPECT_FALSE(record_members(array, {"a", "b", "c"}));
  EXPECT_FALSE(record_members(parse_strict_json("\"s\"").value(), {"a"}));
}

}  // namespace
}  // namespace morvane
