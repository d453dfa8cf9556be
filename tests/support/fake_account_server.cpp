/*
 * Builds the scripted JSON replies of the account API and serves them from a recording HTTP
 * server, choosing each reply by the end of the request path. The constructor hands the server a
 * responder that calls answer, which reads the script and advances the poll counter under the
 * mutex. The helper factories wrap each successful body as code 0 with a data object.
 */
#include "fake_account_server.h"

namespace morvane::testing {

AccountScript AccountScript::no_handoff() {
  AccountScript script;
  script.authorize = HttpAnswer{503, ""};
  return script;
}

HttpAnswer AccountScript::json_answer(int status, const nlohmann::json& body) {
  return HttpAnswer{status, body.dump()};
}

HttpAnswer AccountScript::handoff_answer(std::optional<nlohmann::json> expires_in,
                                         std::string authorize_url) {
  nlohmann::json handoff = {{"id", "handoff-1"}, {"secret", "secret-1"}};
  // With no expires_in the hand-off carries no such field at all, rather than a null.
  if (expires_in) handoff["expires_in"] = std::move(*expires_in);
  return json_answer(
      200, {{"code", 0}, {"data", {{"authorize_url", authorize_url}, {"handoff", handoff}}}});
}

HttpAnswer AccountScript::poll_pending() {
  return json_answer(200, {{"code", 0}, {"data", {{"status", "pending"}}}});
}

HttpAnswer AccountScript::poll_completed(const std::string& token) {
  return json_answer(
      200, {{"code", 0}, {"data", {{"status", "completed"}, {"result", {{"token", token}}}}}});
}

HttpAnswer AccountScript::poll_failed(nlohmann::json error) {
  return json_answer(200, {{"code", 0}, {"data", {{"status", "failed"}, {"error", error}}}});
}

HttpAnswer AccountScript::session_accepted(const std::string& code) {
  return json_answer(200, {{"code", 0}, {"data", {{"code", code}}}});
}

FakeAccountServer::FakeAccountServer(AccountScript script)
    : script_(std::move(script)), server_([this] {
        RecordingHttpServer::Options options;
        options.respond = [this](const RecordedRequest& request) { return answer(request); };
        return options;
      }()) {}

std::vector<RecordedRequest> FakeAccountServer::requests_to(const std::string& path) {
  std::vector<RecordedRequest> out;
  for (auto& request : server_.requests()) {
    if (request.target.substr(0, request.target.find('?')) == path) out.push_back(request);
  }
  return out;
}

HttpAnswer FakeAccountServer::answer(const RecordedRequest& request) {
  // Matched by the end of the path, so that an endpoint with a path of its own works too.
  const std::string path = request.target.substr(0, request.target.find('?'));
  std::lock_guard lock(mutex_);
  if (path.ends_with("/api/v1/user/tarsel/authorize-url")) return script_.authorize;
  if (path.ends_with("/api/v1/user/tarsel/handoff/poll")) {
    if (script_.polls.empty()) return AccountScript::poll_pending();
    // Polls step through the list and then stay on the last reply: with two scripted replies, the
    // third poll gets index min(2, 1) = 1.
    const size_t index = std::min(polls_seen_++, script_.polls.size() - 1);
    return script_.polls[index];
  }
  if (path.ends_with("/api/v1/user/launcher-session")) {
    for (const auto& value : request.header_values("Authorization")) {
      // Drops the first seven characters, the length of "Bearer "; every Authorization header is
      // tried, and the first whose token is scripted wins.
      const std::string token = value.size() > 7 ? value.substr(7) : "";
      if (auto it = script_.sessions.find(token); it != script_.sessions.end()) return it->second;
    }
    // No header carried a scripted token, so the request is refused as an unknown session.
    return HttpAnswer{401, R"({"code":401,"msg":"unauthorized"})"};
  }
  return HttpAnswer{404, ""};
}

}  // namespace morvane::testing
