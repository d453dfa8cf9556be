// The page compiled into the launcher, served as the main window gets it.

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "assets/page_builder.h"
#include "assets/serve.h"
#include "config/app_config.h"

namespace morvane {
namespace {

// Every path that names no embedded file, including the trailing-slash and unknown forms, falls
// back to the index. The index is served under the base policy extended by a script-src with
// 'self' and a sha256 hash.
TEST(EmbeddedPage, RootServesTheIndexUnderTheCompletedPolicy) {
  for (std::string_view path : {"/", "/index.html", "/index.html/", "/no/such/file"}) {
    const AssetResponse page = serve_embedded_asset(path);
    EXPECT_EQ(page.key, "/index.html") << path;
    EXPECT_EQ(page.mime_type, "text/html");
    EXPECT_NE(page.body.find("id=\"root\""), std::string::npos);
    ASSERT_TRUE(page.content_security_policy);
    EXPECT_TRUE(page.content_security_policy->starts_with(std::string(kContentSecurityPolicy) +
                                                          "; script-src 'self' 'sha256-"))
        << *page.content_security_policy;
  }
}

// Takes the script path from the served index and serves that script. The page's policy must name
// the hash of those exact bytes, and the first style-src in the policy must be the one with
// 'unsafe-inline'.
TEST(EmbeddedPage, TheServedScriptMatchesTheHashInThePolicy) {
  const AssetResponse page = serve_embedded_asset("/");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(page.body, match, std::regex("src=\"(/assets/[^\"]+\\.js)\"")));
  const AssetResponse script = serve_embedded_asset(match[1].str());
  EXPECT_EQ(script.key, match[1].str());
  EXPECT_EQ(script.mime_type, "text/javascript");
  EXPECT_FALSE(script.content_security_policy);
  EXPECT_NE(page.content_security_policy->find(script_hash_source(script.body)), std::string::npos);
  EXPECT_EQ(page.content_security_policy->find("style-src 'self' 'unsafe-inline';"),
            page.content_security_policy->find("style-src"));  // no hash in style-src
}

}  // namespace
}  // namespace morvane
