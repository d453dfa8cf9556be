/*
 * Checks z85_encode: eight bytes, which are two four-byte groups, become ten characters; the
 * lowest and highest group values encode as shown; a length that is not a multiple of four gives
 * nullopt.
 */
#include "util/z85.h"

#include <gtest/gtest.h>

#include <array>

namespace morvane {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  std::array<std::uint8_t, 8> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes), "HelloWorld");
}

TEST(Z85, EncodesTheExtremesOfAGroup) {
  std::array<std::uint8_t, 8> bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(z85_encode(bytes), "00000%nSc0");
}

TEST(Z85, RefusesPartialGroups) {
  std::array<std::uint8_t, 3> bytes{1, 2, 3};
  EXPECT_EQ(z85_encode(bytes), std::nullopt);
  EXPECT_EQ(z85_encode(std::span<const std::uint8_t>{}), "");
}

}  // namespace
}  // namespace morvane
