#pragma once
// Absolute URLs by the rules of the WHATWG URL standard: the launcher compares the
// dashboard's navigations by origin and takes them apart exactly as a browser does.
// Only what the launcher needs: parsing without a base URL, serialization, origins.
// Error texts never repeat the input (a URL may carry a secret).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/result.h"

namespace morvane {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialized: domain, dotted IPv4, [IPv6], opaque or ""
  std::optional<uint16_t> port;     // absent when it is the scheme's default
  // A URL such as "mailto:x" has one opaque path text instead of segments.
  bool has_opaque_path = false;
  std::string opaque_path;
  std::vector<std::string> path;
  std::optional<std::string> query;  // the text between "?" and "#"
  std::optional<std::string> fragment;

  bool is_special() const;
  // The path as text: the opaque path, or "/" before each segment.
  std::string path_text() const;
  // The whole URL, as the standard serializes it (the "href").
  std::string serialize() const;
};

// The origin of a URL: a (scheme, host, port) tuple, or an opaque origin, which equals
// no other origin, itself included.
struct TupleOrigin {
  std::string scheme;
  std::string host;
  std::optional<uint16_t> port;
  bool operator==(const TupleOrigin&) const = default;
};
struct OpaqueOrigin {};
using Origin = std::variant<TupleOrigin, OpaqueOrigin>;

Origin url_origin(const Url& url);
bool same_origin(const Origin& a, const Origin& b);
// "scheme://host[:port]", or "null" for an opaque origin.
std::string serialize_origin(const Origin& origin);

// Parses an absolute URL without a base URL; a relative text gives
// "relative URL without a base".
Result<Url> parse_url(std::string_view input);

// The default port of a special scheme, or nothing.
std::optional<uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

}  // namespace morvane
