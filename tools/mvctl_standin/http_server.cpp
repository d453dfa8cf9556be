/*
 * Gives each accepted connection a detached thread that reads one request, looks up a handler by
 * "METHOD /path", writes the response with Content-Length and Connection: close, then closes the
 * socket. All threads read the one route map at once, so it must outlive the accept loop, which
 * never returns once listening.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "util/text.h"

namespace standin {
namespace {

// Codes not listed still get a reason phrase, "Status", so the status line keeps its three parts.
const char* reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    default:
      return "Status";
  }
}

bool read_request(int fd, HttpRequest& request) {
  std::string data;
  char buffer[4096];
  size_t head_end;
  // Reads until the blank line that ends the head. A head over 64 KiB, a closed peer, or the
  // 10-second receive timeout set in handle gives false, which becomes a 400.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (data.size() > 64 * 1024) return false;
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    data.append(buffer, static_cast<size_t>(got));
  }
  const std::string head = data.substr(0, head_end);
  size_t line_end = head.find("\r\n");
  const std::string first = head.substr(0, line_end);
  // The method is taken before the first space and the target between the first and last spaces.
  // "GET /a?b HTTP/1.1" gives "GET", "/a?b" and path "/a"; a line with only one space is rejected.
  size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  request.method = first.substr(0, sp1);
  request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
  request.path = request.target.substr(0, request.target.find('?'));
  size_t at = line_end == std::string::npos ? head.size() : line_end + 2;
  while (at < head.size()) {
    size_t end = head.find("\r\n", at);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(at, end - at);
    // Lines without a colon are skipped, and only spaces right after the colon are trimmed.
    if (size_t colon = line.find(':'); colon != std::string::npos) {
      size_t value = line.find_first_not_of(' ', colon + 1);
      request.headers.emplace_back(line.substr(0, colon),
                                   value == std::string::npos ? "" : line.substr(value));
    }
    at = end + 2;
  }
  // A missing or non-numeric Content-Length gives 0, so the body is just the bytes already read
  // past the head. A short body still returns true.
  const size_t length = std::strtoul(request.header("content-length").c_str(), nullptr, 10);
  request.body = data.substr(head_end + 4);
  while (request.body.size() < length) {
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.body.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

void handle(int fd, const Routes& routes) {
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  HttpRequest request;
  HttpResponse response;
  if (!read_request(fd, request)) {
    response = {400, "text/plain; charset=utf-8", {}, "bad request\n"};
  } else if (auto route = routes.find(request.method + " " + request.path); route != routes.end()) {
    response = route->second(request);
  } else {
    response = {404, "text/plain; charset=utf-8", {}, "not found\n"};
  }
  std::string out =
      fmt::format("HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\n", response.status,
                  reason(response.status), response.content_type, response.body.size());
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += "Connection: close\r\n\r\n" + response.body;
  for (size_t sent = 0; sent < out.size();) {
    // MSG_NOSIGNAL makes a write to a peer that has gone away fail with an error instead of
    // raising SIGPIPE, which would end the whole process.
    ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace

std::string HttpRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    // The first header matching case-insensitively wins over any later duplicates.
    if (morvane::ascii_iequal(key, name)) return value;
  }
  return {};
}

RouteHandler answer_after(std::chrono::milliseconds delay, RouteHandler handler) {
  return [delay, handler = std::move(handler)](const HttpRequest& request) {
    // The sleep blocks only this connection's thread; other requests are still answered meanwhile.
    std::this_thread::sleep_for(delay);
    return handler(request);
  };
}

bool serve_http(uint16_t port, const Routes& routes, const std::function<void()>& on_listening) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  // SO_REUSEADDR lets a restarted server bind the port again while old connections linger.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 64) != 0) {
    close(listener);
    return false;
  }
  // Runs only after listen succeeds, so connections made from then on wait in the backlog instead
  // of being refused.
  on_listening();
  for (;;) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is retried at once; the loop never exits.
    if (fd < 0) continue;
    std::thread(handle, fd, std::cref(routes)).detach();
  }
}

}  // namespace standin
