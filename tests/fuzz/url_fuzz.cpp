// The URL parser and serializer: any text parses or fails cleanly, a URL's serialization
// parses back to the same serialization, and every URL has an origin.

#include "fuzz_input.h"
#include "util/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using morvane::fuzz::require;
  auto url = morvane::parse_url(morvane::fuzz::text(data, size));
  if (!url) return 0;
  const std::string href = url->serialize();
  auto again = morvane::parse_url(href);
  require(again.has_value(), "a serialized URL parses");
  require(again->serialize() == href, "parse, serialize, parse is stable");
  const auto origin = morvane::url_origin(*url);
  require(
      morvane::serialize_origin(origin) == morvane::serialize_origin(morvane::url_origin(*again)),
      "the origin survives serialization");
  return 0;
}
