#pragma once
// A loopback HTTP server for tests of the launcher's outgoing requests, built on
// LoopbackHttpServer: each request is taken apart (method, target, headers as sent,
// body) and answered with a fixed status, or, when silent, never answered.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "loopback_http_server.h"

namespace morvane::testing {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;

  // Values of the headers of that name (case-insensitive), in order.
  std::vector<std::string> header_values(const std::string& name) const;
};

// One scripted answer.
struct HttpAnswer {
  int status = 200;
  std::string body;
};

class RecordingHttpServer {
 public:
  struct Options {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers{};  // added to the answer
    std::string body{};
    bool silent = false;  // record the request, then hold the connection without answering
    // When set, answers each request in place of status and body (called on the
    // server's threads, possibly for several requests at once).
    std::function<HttpAnswer(const RecordedRequest&)> respond{};
  };
  RecordingHttpServer() : RecordingHttpServer(Options{}) {}
  explicit RecordingHttpServer(Options options);

  int port() const { return server_.port(); }
  std::string url(const std::string& path = "/") const;

  std::vector<RecordedRequest> requests();
  // Accepted connections, including those that never sent a whole request.
  int connections() { return static_cast<int>(server_.requests().size()); }
  // Waits until `count` requests have been seen; false on time-out.
  bool wait_for_requests(size_t count, std::chrono::milliseconds timeout);

 private:
  std::optional<std::string> answer(const std::string& raw);

  Options options_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t seen_ = 0;
  LoopbackHttpServer server_;  // last: its thread uses the members above
};

}  // namespace morvane::testing
