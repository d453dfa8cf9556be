// Temporary: answers every path with a small page until the generated table is wired in.

#include "assets/serve.h"
#include "config/app_config.h"

namespace morvane {

AssetResponse serve_embedded_asset(std::string_view) {
  return AssetResponse{"/index.html",
                       "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                       "<title>Morvane Desktop</title></head><body><div id=\"root\"></div>"
                       "</body></html>",
                       "text/html", std::string(kContentSecurityPolicy)};
}

}  // namespace morvane
