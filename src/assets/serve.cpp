/*
 * Serves a request path from the generated page table, under the app's fixed content security
 * policy.
 */
#include "assets/serve.h"

#include "assets/asset_serving.h"
#include "assets/embedded_page.h"
#include "config/app_config.h"

namespace morvane {

AssetResponse serve_embedded_asset(std::string_view request_path) {
  return serve_asset(embedded_page(), kContentSecurityPolicy, request_path);
}

}  // namespace morvane
