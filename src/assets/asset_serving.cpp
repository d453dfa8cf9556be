/*
 * Turns a request path into a normalized table key, then tries a fixed list of fallbacks so that
 * extensionless and directory paths reach their .html file, and builds the response from whichever
 * key matched.
 */
#include "assets/asset_serving.h"

#include <array>
#include <optional>

#include "assets/csp_policy.h"
#include "assets/mime_types.h"
#include "util/text.h"
#include "util/url_encoding.h"

namespace morvane {
namespace {

constexpr std::string_view kIndexKey = "/index.html";

bool ends_with_html(std::string_view key) { return key.ends_with(".html"); }

AssetResponse respond(const EmbeddedPage& page, std::string_view policy, std::string key,
                      std::string body) {
  AssetResponse response{std::move(key), std::move(body), "", std::nullopt};
  // Type and policy follow the key that matched, not the one asked for: "/docs" served from
  // "/docs.html" is text/html and gets the page's script hashes.
  response.mime_type = mime_type_for(response.key);
  if (ends_with_html(response.key)) {
    const auto hashes = page_script_hashes(page, response.key);
    response.content_security_policy = complete_policy(policy, hashes);
  }
  return response;
}

}  // namespace

std::string request_key(std::string_view request_path) {
  // Example: "/a//./b/" loses its trailing slash, then its empty and "." components, giving
  // "/a/b"; a bare "/" becomes "" and so "/index.html".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  // Decoding comes before splitting, so an encoded "%2F" separates components too.
  std::string path = utf8_lossy(percent_decode(request_path));
  if (path.empty()) path = "index.html";
  // The path's components joined with "/": repeated separators and "." name nothing.
  std::string key;
  for (std::string_view component : split(path, '/')) {
    if (component.empty() || component == ".") continue;
    key += "/";
    key += component;
  }
  return key.empty() ? "/" : key;
}

AssetResponse serve_asset(const EmbeddedPage& page, std::string_view policy,
                          std::string_view request_path) {
  const std::string key = request_key(request_path);
  // For "/docs": "/docs", "/docs.html", "/docs/index.html", then the index itself as the last
  // resort.
  const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html",
                                              std::string(kIndexKey)};
  for (const std::string& candidate : candidates) {
    if (auto body = get_asset(page, candidate)) {
      return respond(page, policy, candidate, std::move(*body));
    }
  }
  // Only a damaged table gets here: the page always has its index.
  return respond(page, policy, std::string(kIndexKey), "");
}

}  // namespace morvane
