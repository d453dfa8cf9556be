// Asset lookup by request path: any path of the page's scheme is served from the embedded
// page, under its key, with a content type.

#include "assets/asset_serving.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using morvane::fuzz::require;
  const std::string_view path = morvane::fuzz::text(data, size);
  const std::string key = morvane::request_key(path);
  require(key.starts_with('/'), "a key starts with /");
  const auto response = morvane::serve_asset(morvane::embedded_page(), "default-src 'self'", path);
  require(!response.mime_type.empty(), "every answer has a content type");
  require(morvane::get_asset(morvane::embedded_page(), response.key).has_value(),
          "the answer is a file of the page");
  return 0;
}
