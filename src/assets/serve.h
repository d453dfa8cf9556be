#pragma once
// Serving the built-in control-panel page to the main window's custom scheme.

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

struct AssetResponse {
  std::string key;                                     // the table key served, e.g. "/index.html"
  std::string body;                                    // decoded bytes
  std::string mime_type;                               // bare MIME type, e.g. "text/html"
  std::optional<std::string> content_security_policy;  // only for .html keys
};

// Serves a request path of the app's own scheme (the URI's path, without query or
// fragment) from the built-in table by the fallback rules; "/index.html" is the last
// fallback, so this always answers. Any executable calling it compiles in the generated
// page sources (${EMBEDDED_PAGE_SOURCES} in CMake).
AssetResponse serve_embedded_asset(std::string_view request_path);

}  // namespace morvane
