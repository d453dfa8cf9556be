/*
 * Checks that plain_decimal writes a double in decimal without an exponent, adds ".0" to whole
 * values, and shows the double actually stored rather than the literal typed.
 */
#include "util/number_text.h"

#include <limits>

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(PlainDecimal, ShortestTextWithoutExponent) {
  const std::pair<double, const char*> cases[] = {
      {30, "30.0"},
      {-2, "-2.0"},
      {0, "0.0"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {-0.25, "-0.25"},
      {123.456, "123.456"},
      {1e-6, "0.000001"},
      {1e21, "1000000000000000000000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  // The expected text doubles as the failure message, so a failing row names itself.
  for (const auto& [value, text] : cases) EXPECT_EQ(plain_decimal(value), text) << text;
}

}  // namespace
}  // namespace morvane
