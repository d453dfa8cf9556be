/*
 * Checks parse_envelope, which turns an mvctl call's standard output, exit code and last stderr
 * lines into a Result holding the JSON data or a failure text. A table of cases pins down its
 * rules: the envelope is read as an object or a three-element array of ok, data and error. Output
 * that cannot be read as one falls back to a text built from the exit code and tail lines. Two
 * further tests pin the nesting limit and show that a failed step named in the data stays in a
 * slot until take_failed_step takes it.
 */
#include "mvctl/envelope.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using nlohmann::json;

// One row of the table: a name shown when the row fails, mvctl's standard output, its exit code
// (absent when none was reported), the trailing stderr lines, and the exact Result expected.
struct Case {
  const char* name;
  std::string out;
  std::optional<int> code;
  std::vector<std::string> tail;
  Result<json> expected;
};

// Reading the rows: when the output is no readable envelope, exit code 0 gives null data and any
// other code gives "mvctl exited with code N: " plus the tail lines joined by newlines, with "?"
// for no code. A readable envelope decides whatever the code: ok true gives data (null if absent)
// even beside an error. Ok false gives the error's message, or the generic failure text when error
// is absent or null.
TEST(ParseEnvelope, DecidesByTheTable) {
  // The data expected from both the object form and the array form.
  const json object = {{"a", 1}};
  const Case cases[] = {
      {"empty output, exit 0", "", 0, {}, json()},
      {"empty output, exit 1", "", 1, {"one", "two"}, fail("mvctl exited with code 1: one\ntwo")},
      {"empty output, no code", "", std::nullopt, {}, fail("mvctl exited with code ?: ")},
      {"negative code", "", -1073741819, {}, fail("mvctl exited with code -1073741819: ")},
      {"ok without data", R"({"ok":true})", 3, {}, json()},
      {"ok wins over error",
       R"({"ok":true,"data":{"a":1},"error":{"message":"m"}})",
       1,
       {},
       object},
      {"only ok false", R"({"ok":false})", 0, {}, fail("mvctl reported a failure")},
      {"empty message", R"({"ok":false,"error":{"message":""}})", 0, {}, fail("")},
      {"error with extra members",
       R"({"ok":false,"error":{"message":"m","code":2}})",
       0,
       {},
       fail("m")},
      {"error null", R"({"ok":false,"error":null})", 0, {}, fail("mvctl reported a failure")},
      {"error without message", R"({"ok":false,"error":{}})", 0, {}, json()},
      {"error as string",
       R"({"ok":false,"error":"m"})",
       2,
       {"t"},
       fail("mvctl exited with code 2: t")},
      {"ok as string", R"({"ok":"true"})", 0, {}, json()},
      {"duplicate member", R"({"ok":true,"ok":false})", 1, {}, fail("mvctl exited with code 1: ")},
      {"duplicate unknown member",
       R"({"x":1,"ok":true,"x":2})",
       1,
       {},
       fail("mvctl exited with code 1: ")},
      {"duplicate error member",
       R"([false, null, {"message":"a","message":"b"}])",
       1,
       {},
       fail("mvctl exited with code 1: ")},
      // Only the records' own members must not repeat: data is any JSON value, read as
      // a JSON reader reads one (the last of a repeated member wins).
      {"duplicate inside data", R"({"ok":true,"data":{"a":1,"a":2}})", 0, {}, json({{"a", 2}})},
      {"duplicate inside an unknown member",
       R"({"x":{"a":1,"a":2},"ok":false,"error":{"message":"m"}})",
       0,
       {},
       fail("m")},
      {"number beyond double range",
       R"({"ok":true,"data":1e400})",
       1,
       {"t"},
       fail("mvctl exited with code 1: t")},
      {"text after the value", "{\"ok\":false}\nmore", 0, {}, json()},
      {"blanks around", " \r\n\t{\"ok\":true,\"data\":5}\n", 9, {}, json(5)},
      {"byte-order mark",
       "\xEF\xBB\xBF{\"ok\":true,\"data\":5}",
       4,
       {},
       fail("mvctl exited with code 4: ")},
      {"array form", R"([true, {"a":1}, null])", 0, {}, object},
      {"error array form", R"([false, null, ["m"]])", 0, {}, fail("m")},
      {"short array", "[true]", 1, {}, fail("mvctl exited with code 1: ")},
      {"unknown members skipped", R"({"x":[1],"ok":true,"data":"d"})", 0, {}, json("d")},
      {"invalid utf-8 in a string",
       "{\"ok\":true,\"data\":\"\xff\"}",
       5,
       {},
       fail("mvctl exited with code 5: ")},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ compares whole Results, so both the success value and the failure text must match
    // exactly.
    EXPECT_EQ(parse_envelope(c.out, c.code, c.tail), c.expected) << c.name;
  }
}

TEST(ParseEnvelope, RejectsNestingDeeperThan128) {
  auto nested = [](int depth) {
    // nested(d) puts d-1 bracket pairs inside the envelope object, so with the object itself the
    // document is d levels deep: nested(128) is one object holding 127 arrays.
    return "{\"ok\":true,\"data\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') +
           "}";
  };
  EXPECT_TRUE(parse_envelope(nested(128), 7, {}));  // 128 levels in all
  EXPECT_FALSE(parse_envelope(nested(129), 7, {}));
}

TEST(ParseEnvelope, AFailedStepIsKeptUntilTaken) {
  // Taken once first so that a step left by an earlier test cannot be taken below.
  take_failed_step();
  EXPECT_EQ(parse_envelope(R"({"ok":false,"data":{"step":"download"}})", 1, {}),
            fail("mvctl reported a failure"));
  // A step that is no string, or a success, leaves the slot as it is.
  parse_envelope(R"({"ok":false,"data":{"step":3},"error":{"message":"m"}})", 1, {});
  parse_envelope(R"({"ok":true,"data":{"step":"other"}})", 0, {});
  // The slot keeps the step from the first failure until it is taken once; the second take finds
  // it empty.
  EXPECT_EQ(take_failed_step(), "download");
  EXPECT_EQ(take_failed_step(), std::nullopt);
}

}  // namespace
}  // namespace morvane
