#pragma once
// A loopback HTTP server for tests, on an ephemeral port of 127.0.0.1. Each connection's
// request (head, plus a body of Content-Length bytes) is recorded and handed to the
// handler, whose answer is sent as raw bytes before the connection is closed; a handler
// that answers nothing keeps the connection open and silent until the server stops.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace morvane::testing {

class LoopbackHttpServer {
 public:
  using Handler = std::function<std::optional<std::string>(const std::string& request)>;

  explicit LoopbackHttpServer(Handler handler);
  // Always answers these exact bytes.
  static Handler raw(std::string bytes);
  // Never answers.
  static Handler silent();

  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  uint16_t port() const { return port_; }
  std::vector<std::string> requests();

 private:
  void serve();
  void answer(int connection);

  Handler handler_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<int> silent_connections_;
  std::vector<std::thread> workers_;
  std::thread thread_;
};

// A loopback port on which nothing listens: connections to it are refused.
int dead_loopback_port();

}  // namespace morvane::testing
