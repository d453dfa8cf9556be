#include "assets/asset_serving.h"

#include <array>
#include <optional>

#include "assets/csp_policy.h"
#include "assets/mime_types.h"
#include "util/text.h"

namespace morvane {
namespace {

constexpr std::string_view kIndexKey = "/index.html";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return utf8_lossy(bytes);
}

bool ends_with_html(std::string_view key) { return key.ends_with(".html"); }

AssetResponse respond(const EmbeddedPage& page, std::string_view policy, std::string key,
                      std::string body) {
  AssetResponse response{std::move(key), std::move(body), "", std::nullopt};
  response.mime_type = mime_type_for(response.key);
  if (ends_with_html(response.key)) {
    const auto hashes = page_script_hashes(page, response.key);
    response.content_security_policy = complete_policy(policy, hashes);
  }
  return response;
}

}  // namespace

std::string request_key(std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) path = "index.html";
  if (path.starts_with('/')) path.erase(0, 1);
  return "/" + path;
}

AssetResponse serve_asset(const EmbeddedPage& page, std::string_view policy,
                          std::string_view request_path) {
  const std::string key = request_key(request_path);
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
