#pragma once
// The stand-in server's small HTTP/1.1 server on 127.0.0.1: one thread per connection, one
// request per connection, routes by method and path.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace standin {

struct HttpRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // without the query
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string header(const std::string& name) const;  // case-insensitive; empty when absent
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

using RouteHandler = std::function<HttpResponse(const HttpRequest&)>;
// Keyed by "METHOD /path".
using Routes = std::map<std::string, RouteHandler>;

// The handler's answer, given only after `delay`: a server that builds its answer on demand
// (an export, a sign-in it asks another service about). Each connection has its own thread,
// so nothing else waits.
RouteHandler answer_after(std::chrono::milliseconds delay, RouteHandler handler);

// Listens on 127.0.0.1:port, calls on_listening, and serves until the process ends; returns
// only when the port cannot be bound (false).
bool serve_http(uint16_t port, const Routes& routes, const std::function<void()>& on_listening);

}  // namespace standin
