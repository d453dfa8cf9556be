#include "server_routes.h"

namespace standin {

Routes server_routes(const ServerContext&) {
  Routes routes;
  routes["GET /healthz"] = [](const HttpRequest&) {
    return HttpResponse{200, "text/plain; charset=utf-8", {}, "ok\n"};
  };
  return routes;
}

}  // namespace standin
