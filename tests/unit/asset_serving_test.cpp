/*
 * Tests how a page is built from files and served by request path. Each fixture builds a page from
 * fixture_files with build_page, keeps the BuiltPage, and reads it through the EmbeddedPage that
 * view() returns, which serve_asset and get_asset take. The cases cover path cleanup and fallback
 * to /index.html, MIME types, the policy added to HTML responses, the detection of damaged
 * entries, inline script extraction, and how complete_policy merges script hashes.
 */
#include "assets/asset_serving.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/csp_policy.h"
#include "assets/page_builder.h"

namespace morvane {
namespace {

// The base policy has no script-src. Serving an HTML page adds one.
constexpr std::string_view kPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src ipc: morvane://localhost";

const std::string kIndex =
    "<!doctype html><html><head><script type=\"module\" src=\"/assets/app.js\"></script>"
    "</head><body><div id=\"root\"></div></body></html>";
const std::string kScript = "console.log('app')";

// The files cover a root index, a page reached without its extension, a directory index, binary
// bytes with NULs, a name without extension and a UTF-8 name.
std::vector<PageFile> fixture_files() {
  return {{"/index.html", kIndex},
          {"/about.html", "<p>about</p><script>inline()</script>"},
          {"/docs/index.html", "<p>docs</p>"},
          {"/assets/app.js", kScript},
          {"/assets/app.css", "body{}"},
          {"/assets/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
          {"/notes", "plain"},
          {"/caf\xC3\xA9.txt", "accent"}};
}

class AssetServing : public ::testing::Test {
 protected:
  void SetUp() override {
    auto built = build_page(fixture_files(), 7);
    ASSERT_TRUE(built) << built.error();
    page_.emplace(std::move(*built));
    // view_ reads page_'s storage, so it must be taken again after page_ is changed, as
    // DamagedEntriesCountAsAbsent does.
    view_ = page_->view();
  }
  std::optional<BuiltPage> page_;
  EmbeddedPage view_{};
};

TEST_F(AssetServing, RequestPathsFollowTheFallbackRules) {
  struct Case {
    std::string_view path;
    std::string_view key;
    std::string_view mime;
  };
  // Paths are percent-decoded and cleared of empty and dot segments, then matched to a key as
  // given, with .html added, or with /index.html added. Anything else, including bad escapes and
  // paths that differ only in case, falls back to /index.html.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/index.html", "/index.html", "text/html"},
      {"/index.html/", "/index.html", "text/html"},
      {"/about", "/about.html", "text/html"},
      {"/about/", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/assets/app.js", "/assets/app.js", "text/javascript"},
      {"/assets/app.css", "/assets/app.css", "text/css"},
      {"/assets/logo.png", "/assets/logo.png", "image/png"},
      {"/assets/%61pp.js", "/assets/app.js", "text/javascript"},
      {"/assets//app.js", "/assets/app.js", "text/javascript"},
      {"//assets/./app.js", "/assets/app.js", "text/javascript"},
      {"/./about", "/about.html", "text/html"},
      {"/caf%C3%A9.txt", "/caf\xC3\xA9.txt", "text/plain"},
      {"/notes", "/notes", "application/octet-stream"},
      {"/Assets/App.js", "/index.html", "text/html"},  // keys differ in case
      {"/missing/page", "/index.html", "text/html"},
      {"/assets", "/index.html", "text/html"},
      {"/../index.html", "/index.html", "text/html"},
      {"/%zz", "/index.html", "text/html"},
      {"/%ff", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    const AssetResponse response = serve_asset(view_, kPolicy, c.path);
    EXPECT_EQ(response.key, c.key) << c.path;
    EXPECT_EQ(response.mime_type, c.mime) << c.path;
    // Only responses whose key ends in .html carry a content security policy.
    EXPECT_EQ(response.content_security_policy.has_value(), c.key.ends_with(".html")) << c.path;
  }
}

TEST_F(AssetServing, ServesDecodedBytes) {
  EXPECT_EQ(serve_asset(view_, kPolicy, "/").body, kIndex);
  EXPECT_EQ(serve_asset(view_, kPolicy, "/assets/app.js").body, kScript);
  // The PNG holds NUL bytes, so its size of 10 is checked against the fixture.
  EXPECT_EQ(serve_asset(view_, kPolicy, "/assets/logo.png").body.size(), 10u);
}

// Every HTML page gets script-src 'self' followed by the hash of app.js, the only script file.
// This includes /about, which never loads it.
TEST_F(AssetServing, PagesGetScriptSrcWithSelfAndTheirHashes) {
  const std::string script_hash = script_hash_source(kScript);
  EXPECT_EQ(*serve_asset(view_, kPolicy, "/").content_security_policy,
            std::string(kPolicy) + "; script-src 'self' " + script_hash);
  // A page's own inline scripts follow the global script hashes.
  EXPECT_EQ(*serve_asset(view_, kPolicy, "/about").content_security_policy,
            std::string(kPolicy) + "; script-src 'self' " + script_hash + " " +
                script_hash_source("inline()"));
}

// Cutting one stored entry short and adding a byte after another must make both unreadable, while
// an untouched entry still serves.
TEST_F(AssetServing, DamagedEntriesCountAsAbsent) {
  for (auto& asset : page_->assets) {
    if (asset.key == "/assets/app.js") asset.stored.resize(asset.stored.size() / 2);
    if (asset.key == "/docs/index.html") asset.stored.push_back(0x42);  // garbage after the end
  }
  // The view is taken again so that it sees the edited bytes.
  view_ = page_->view();
  EXPECT_FALSE(get_asset(view_, "/assets/app.js"));
  EXPECT_FALSE(get_asset(view_, "/docs/index.html"));
  EXPECT_EQ(serve_asset(view_, kPolicy, "/assets/app.js").key, "/index.html");
  EXPECT_EQ(serve_asset(view_, kPolicy, "/docs").key, "/index.html");
  EXPECT_EQ(serve_asset(view_, kPolicy, "/assets/app.css").key, "/assets/app.css");
}

TEST(AssetBuilding, APageNeedsItsIndex) {
  auto built = build_page({{"/app.js", "x"}}, 1);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "the page has no /index.html");
}

TEST(AssetBuilding, ScriptHashIsTheBase64Sha256Source) {
  // SHA-256 of the empty text.
  EXPECT_EQ(script_hash_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // The source is 'sha256- (8 characters), the 44 Base64 characters of a 32-byte digest, and a
  // closing quote: 8 + 44 + 1 = 53.
  EXPECT_EQ(script_hash_source("x").size(), 53u);
}

// Only script elements without a src attribute count, whatever the tag's case, its other
// attributes or the whitespace before src.
TEST(AssetBuilding, InlineScriptsAreThoseWithoutSrc) {
  EXPECT_EQ(inline_scripts("<script src=\"/a.js\"></script><SCRIPT>one()</SCRIPT>"
                           "<script type=\"module\">two()</script><script\nsrc=/b.js></script>"
                           "<script data-x=\"1\">three()</script>"),
            (std::vector<std::string>{"one()", "two()", "three()"}));
  EXPECT_TRUE(inline_scripts("<div>no scripts</div>").empty());
}

// complete_policy collapses spacing and drops empty directives. With hashes, it appends them to an
// existing script-src, inserting 'self' first only when it is missing, or it adds a script-src
// 'self' directive at the end.
TEST(CspPolicy, CompletionTable) {
  const std::string_view hash = "'sha256-AAAA'";
  const std::vector<std::string_view> one{hash};
  const std::vector<std::string_view> none;
  struct Case {
    std::string_view policy;
    const std::vector<std::string_view>& hashes;
    std::string_view expected;
  };
  const Case cases[] = {
      {"default-src 'self'", one, "default-src 'self'; script-src 'self' 'sha256-AAAA'"},
      {"script-src https://x", one, "script-src 'self' https://x 'sha256-AAAA'"},
      {"script-src https://x 'self'", one, "script-src https://x 'self' 'sha256-AAAA'"},
      {"style-src 'self' 'unsafe-inline'", one,
       "style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-AAAA'"},
      {"default-src  'self' ;;img-src data: ", none, "default-src 'self'; img-src data:"},
      {"default-src 'self'", none, "default-src 'self'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(complete_policy(c.policy, c.hashes), c.expected) << c.policy;
  }
}

}  // namespace
}  // namespace morvane
