#pragma once
// What the stand-in server answers. Add routes here as the launcher learns to use them.

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "http_server.h"

namespace standin {

struct ServerContext {
  std::filesystem::path instance_dir;
  uint16_t port = 0;
  // Before this instant /healthz answers 503: the server is still starting.
  std::chrono::steady_clock::time_point healthy_from;
};

Routes server_routes(const ServerContext& context);

}  // namespace standin
