// The version is written once, as text in the page's package.json; the build takes it from
// there, and its semantic-version parts are read from it when the program is compiled.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/app_config.h"
#include "platform/files.h"
#include "telemetry/send_telemetry.h"

namespace morvane {
namespace {

constexpr bool same(const SemanticVersion& a, const SemanticVersion& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch &&
         a.pre_release == b.pre_release && a.build_metadata == b.build_metadata;
}

static_assert(same(parse_semantic_version("1.22.333"), {1, 22, 333, "", ""}));
static_assert(same(parse_semantic_version("0.1.0-beta.2"), {0, 1, 0, "beta.2", ""}));
static_assert(same(parse_semantic_version("2.0.0-rc.1+build.5"), {2, 0, 0, "rc.1", "build.5"}));
static_assert(same(parse_semantic_version("2.0.0+build.5"), {2, 0, 0, "", "build.5"}));

TEST(AppVersion, EveryFormComesFromTheOneText) {
  const auto package = read_file(std::string(MORVANE_SOURCE_DIR) + "/ui/package.json");
  ASSERT_TRUE(package);
  const std::string version = nlohmann::json::parse(*package)["version"];
  EXPECT_EQ(kAppVersion, version);
  EXPECT_TRUE(same(kAppSemanticVersion, parse_semantic_version(version)));
  EXPECT_EQ(telemetry_user_agent(), "morvane-desktop/" + version);
}

}  // namespace
}  // namespace morvane
