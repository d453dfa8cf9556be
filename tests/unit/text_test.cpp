#include "util/text.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSubpart) {
  struct Case {
    std::string in, out;
  };
  const std::string R = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xE2\x82", R},                        // truncated three-byte sequence: one replacement
      {"\xE2\x82" "A", R + "A"},
      {"\xED\xA0\x80", R + R + R},            // surrogate: lead refused at its second byte
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF4\x90\x80\x80", R + R + R + R},    // beyond U+10FFFF
      {"\xC0\xAF", R + R},                    // overlong
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

TEST(WhiteTrim, UsesTheUnicodeWhiteSet) {
  EXPECT_EQ(trim_white("\t a b \r\n"), "a b");
  EXPECT_EQ(trim_white("\xE3\x80\x80x\xC2\xA0"), "x");      // U+3000, U+00A0
  EXPECT_EQ(trim_white_end("  x\xE2\x80\xA8"), "  x");     // U+2028
  EXPECT_EQ(trim_white("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // U+200B is not white
  EXPECT_EQ(trim_white(" \t "), "");
}

TEST(AsciiCase, FoldsOnlyTheAsciiLetters) {
  EXPECT_EQ(ascii_lower("HTTP_Proxy-1"), "http_proxy-1");
  EXPECT_EQ(ascii_lower("\xC3\x89"), "\xC3\x89");  // U+00C9 stays as it is
  EXPECT_TRUE(ascii_iequal("No_Proxy", "NO_PROXY"));
  EXPECT_FALSE(ascii_iequal("\xC3\x89", "\xC3\xA9"));  // U+00C9 and U+00E9
  EXPECT_FALSE(ascii_iequal("proxy", "proxy_"));
}

}  // namespace
}  // namespace morvane
