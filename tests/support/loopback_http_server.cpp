/*
 * Serves HTTP on a loopback port for tests: the constructor binds and starts serve on a thread,
 * which accepts each connection and starts a worker running answer. A worker reads one request,
 * records it under mutex_ and sends the handler's reply before closing; with no reply the socket
 * is kept in silent_connections_. A byte on the wake pipe ends serve so the destructor can join
 * every thread.
 */
#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace morvane::testing {
namespace {

// Port 0 lets the kernel pick a free port, which getsockname reads back into port.
int bind_loopback(uint16_t& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("bind failed");
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// The head and, when it announces one, the body.
std::string read_request(int fd) {
  std::string data;
  char buffer[4096];
  size_t body_end = std::string::npos;
  // Until the blank line arrives the end is unknown; 5 seconds without data or a closed peer stop
  // early with what came.
  while (body_end == std::string::npos || data.size() < body_end) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, 5000) <= 0) break;
    ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    data.append(buffer, static_cast<size_t>(got));
    if (body_end == std::string::npos) {
      size_t head_end = data.find("\r\n\r\n");
      if (head_end == std::string::npos) continue;
      size_t length = 0;
      std::string lower;
      for (char c : data.substr(0, head_end)) lower += static_cast<char>(std::tolower(c));
      if (size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
        // The head is lowercased so the name matches in any case; 17 skips the CR LF and the 15
        // characters of content-length:, and strtoul skips leading blanks.
        length = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
      }
      // Without Content-Length the body is empty: head_end 40 and length 10 give body_end 54.
      body_end = head_end + 4 + length;
    }
  }
  return data;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = bind_loopback(port_);
  listen(listener_, 64);
  if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  thread_ = std::thread([this] { serve(); });
}

int dead_loopback_port() {
  uint16_t port = 0;
  close(bind_loopback(port));
  return port;
}

LoopbackHttpServer::Handler LoopbackHttpServer::raw(std::string bytes) {
  return [bytes](const std::string&) { return std::optional<std::string>(bytes); };
}

LoopbackHttpServer::Handler LoopbackHttpServer::silent() {
  return [](const std::string&) { return std::optional<std::string>(); };
}

LoopbackHttpServer::~LoopbackHttpServer() {
  char stop = 0;
  (void)!write(wake_[1], &stop, 1);
  // serve alone adds to workers_, so it is joined before the workers are.
  thread_.join();
  for (auto& worker : workers_) worker.join();
  // Silent connections close only now, so their clients wait until the server is destroyed.
  for (int fd : silent_connections_) close(fd);
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
}

std::vector<std::string> LoopbackHttpServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackHttpServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    workers_.emplace_back([this, connection] { answer(connection); });
  }
}

void LoopbackHttpServer::answer(int connection) {
  std::string request = read_request(connection);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  auto reply = handler_(request);
  if (!reply) {
    std::lock_guard lock(mutex_);
    silent_connections_.push_back(connection);
    return;
  }
  for (size_t sent = 0; sent < reply->size();) {
    ssize_t n = send(connection, reply->data() + sent, reply->size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  close(connection);
}

}  // namespace morvane::testing
