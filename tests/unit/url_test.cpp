// The URL parser against the cases that Node.js's WHATWG parser produced
// (tests/fixtures/url/generate.mjs writes cases.json).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "util/form_urlencoded.h"
#include "util/url.h"

namespace morvane {
namespace {

// The fixture is read and parsed once, on first use; a missing file throws instead of letting
// every case pass vacuously.
const nlohmann::json& fixture() {
  static const nlohmann::json cases = [] {
    auto text = read_file(std::string(MORVANE_SOURCE_DIR) + "/tests/fixtures/url/cases.json");
    if (!text) throw std::runtime_error("tests/fixtures/url/cases.json is missing");
    return nlohmann::json::parse(*text);
  }();
  return cases;
}

// Maps an absent value to JSON null so it compares equal to the fixture's null fields.
nlohmann::json optional_json(const std::optional<std::string>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

TEST(UrlParser, MatchesTheGoldenCases) {
  const auto& urls = fixture().at("urls");
  // Requiring more than 200 cases catches a truncated or empty fixture.
  ASSERT_GT(urls.size(), 200u);
  for (const auto& expected : urls) {
    const std::string input = expected.at("input");
    SCOPED_TRACE("input: " + nlohmann::json(input).dump());
    auto url = parse_url(input);
    // A failure case passes only if parsing fails, and the remaining fields are not checked.
    if (expected.contains("failure")) {
      EXPECT_FALSE(url.has_value()) << "parsed as " << url->serialize();
      continue;
    }
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->serialize(), expected.at("href"));
    EXPECT_EQ(url->scheme, expected.at("scheme"));
    EXPECT_EQ(url->username, expected.at("username"));
    EXPECT_EQ(url->password, expected.at("password"));
    EXPECT_EQ(optional_json(url->host), expected.at("host"));
    // The port is compared as a JSON number, or null when the URL has none.
    EXPECT_EQ(url->port ? nlohmann::json(*url->port) : nlohmann::json(nullptr),
              expected.at("port"));
    EXPECT_EQ(url->path_text(), expected.at("path"));
    EXPECT_EQ(optional_json(url->query), expected.at("query"));
    EXPECT_EQ(optional_json(url->fragment), expected.at("fragment"));
    // The origin is checked through its serialized form, as the fixture records it.
    EXPECT_EQ(serialize_origin(url_origin(*url)), expected.at("origin"));
  }
}

// Each input holds a marker string that must not appear in the error text, whether the failure is
// in the scheme, the port, the IPv6 host or a percent sign.
TEST(UrlParser, ErrorsNeverRepeatTheInput) {
  for (std::string input : {"secret-token-1234", "http://secret-token-1234:99999/",
                            "http://[secret-token-1234]/", "http://secret%token/"}) {
    auto url = parse_url(input);
    ASSERT_FALSE(url.has_value());
    EXPECT_EQ(url.error().find("secret"), std::string::npos) << url.error();
  }
  // A host and port without a scheme is relative and fails for lack of a base.
  EXPECT_EQ(parse_url("127.0.0.1:5300").error(), "relative URL without a base");
}

// An opaque origin, such as mailto's, is unequal even to itself. Scheme case does not matter, and
// a blob URL takes the origin of the URL it wraps.
TEST(UrlParser, OpaqueOriginsEqualNothingNotEvenThemselves) {
  auto mail = parse_url("mailto:a@b").value();
  EXPECT_FALSE(same_origin(url_origin(mail), url_origin(mail)));
  auto a = parse_url("http://127.0.0.1:5300/x").value();
  auto b = parse_url("HTTP://127.0.0.1:5300/y?z#w").value();
  EXPECT_TRUE(same_origin(url_origin(a), url_origin(b)));
  auto blob = parse_url("blob:http://127.0.0.1:5300/uuid").value();
  EXPECT_TRUE(same_origin(url_origin(a), url_origin(blob)));
}

TEST(FormUrlencoded, MatchesUrlSearchParams) {
  for (const auto& expected : fixture().at("queries")) {
    const std::string query = expected.at("query");
    SCOPED_TRACE("query: " + nlohmann::json(query).dump());
    nlohmann::json pairs = nlohmann::json::array();
    // Each parsed pair becomes a two-element JSON array, so order and duplicates are compared
    // exactly.
    for (const auto& [name, value] : parse_form_urlencoded(query)) pairs.push_back({name, value});
    EXPECT_EQ(pairs, expected.at("pairs"));
  }
}

}  // namespace
}  // namespace morvane
