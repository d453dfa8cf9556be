#pragma once
// The local server's account sign-in API, scripted per test, on a loopback port: the
// authorize-URL request, the hand-off poll and the launcher-session exchange. Every
// request is recorded.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "recording_http_server.h"

namespace morvane::testing {

struct AccountScript {
  // The authorize-URL reply; by default a usable hand-off that expires in 600 seconds.
  HttpAnswer authorize = handoff_answer();
  // One reply per poll, in order; the last one answers every later poll.
  std::vector<HttpAnswer> polls = {poll_completed("new-token")};
  // Launcher-session replies by bearer token; a token not listed is refused with 401.
  std::map<std::string, HttpAnswer> sessions = {{"new-token", session_accepted("code-1")}};

  // A server that offers no hand-off: the authorize-URL request is refused with 503.
  static AccountScript no_handoff();

  static HttpAnswer handoff_answer(
      std::optional<nlohmann::json> expires_in = 600,
      std::string authorize_url = "https://accounts.example/authorize");
  static HttpAnswer poll_pending();
  static HttpAnswer poll_completed(const std::string& token);
  static HttpAnswer poll_failed(nlohmann::json error);
  static HttpAnswer session_accepted(const std::string& code);
  static HttpAnswer json_answer(int status, const nlohmann::json& body);
};

class FakeAccountServer {
 public:
  explicit FakeAccountServer(AccountScript script = {});

  // "http://127.0.0.1:{port}", the instance endpoint of a deployment record.
  std::string endpoint() const { return server_.url(""); }
  std::vector<RecordedRequest> requests() { return server_.requests(); }
  // Requests whose path (the target before any "?") is path.
  std::vector<RecordedRequest> requests_to(const std::string& path);

 private:
  HttpAnswer answer(const RecordedRequest& request);

  AccountScript script_;
  std::mutex mutex_;
  size_t polls_seen_ = 0;
  RecordingHttpServer server_;  // last: it answers through the members above
};

}  // namespace morvane::testing
