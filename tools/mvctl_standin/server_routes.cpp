#include "server_routes.h"

#include <memory>

#include "account_routes.h"
#include "dashboard_pages.h"
#include "device_pages.h"
#include "plugin_pages.h"

namespace standin {

Routes server_routes(const ServerContext& context) {
  Routes routes;
  routes["GET /healthz"] = [healthy_from = context.healthy_from](const HttpRequest&) {
    if (std::chrono::steady_clock::now() < healthy_from) {
      return HttpResponse{503, "text/plain; charset=utf-8", {}, "starting\n"};
    }
    return HttpResponse{200, "text/plain; charset=utf-8", {}, "ok\n"};
  };
  auto store = std::make_shared<AccountStore>();
  add_account_routes(routes, context, store);
  add_asset_routes(routes);
  add_plugin_routes(routes);
  add_device_routes(routes);
  routes["GET /"] = [context, store](const HttpRequest& r) {
    return html(200, dashboard_html(context.port, signed_in(r, *store)));
  };
  routes["GET /docs"] = [](const HttpRequest&) { return html(200, docs_html()); };
  // The page's own sign-in, started on the server: off to the account service.
  routes["GET /auth/tarsel/login"] = [context](const HttpRequest&) {
    return HttpResponse{
        302, "text/plain; charset=utf-8", {{"Location", page_sign_in_url(context.port)}}, ""};
  };
  // The same, from a server that first takes six seconds over it.
  routes["GET /auth/tarsel/slow-login"] =
      answer_after(std::chrono::seconds(6), routes["GET /auth/tarsel/login"]);
  return routes;
}

}  // namespace standin
