#pragma once
// A loopback HTTP/1.1 server for tests of the launcher's outgoing requests: it records
// every request (method, target, headers as sent, body) and answers with a fixed status,
// or, when silent, reads the request and never answers. Binds 127.0.0.1 on an ephemeral
// port.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace morvane::testing {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;

  // Values of the headers of that name (case-insensitive), in order.
  std::vector<std::string> header_values(const std::string& name) const;
};

class RecordingHttpServer {
 public:
  struct Options {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers{};  // added to the answer
    std::string body{};
    bool silent = false;  // record the request, then hold the connection without answering
  };
  RecordingHttpServer() : RecordingHttpServer(Options{}) {}
  explicit RecordingHttpServer(Options options);
  ~RecordingHttpServer();
  RecordingHttpServer(const RecordingHttpServer&) = delete;
  RecordingHttpServer& operator=(const RecordingHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const;

  std::vector<RecordedRequest> requests();
  // Accepted connections, including those that never sent a whole request.
  int connections() const { return connections_; }
  // Waits until `count` requests have been recorded; false on time-out.
  bool wait_for_requests(size_t count, std::chrono::milliseconds timeout);

 private:
  void serve();
  void handle(int fd);

  Options options_;
  int listen_fd_ = -1;
  int stop_fd_ = -1;  // eventfd: wakes the serving thread for shutdown
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordedRequest> requests_;
  std::vector<int> held_fds_;
  std::thread thread_;
};

// A loopback port on which nothing listens: connections to it are refused.
int dead_loopback_port();

}  // namespace morvane::testing
