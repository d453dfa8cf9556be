/*
 * Parses the raw requests a LoopbackHttpServer records and answers them: answer counts each one,
 * wakes wait_for_requests through changed_, then builds a reply from the options or the respond
 * callback. requests() parses on demand and skips connections that never sent a full head, so it
 * can list fewer than connections().
 */
#include "recording_http_server.h"

#include <algorithm>
#include <cctype>

namespace morvane::testing {
namespace {

bool same_name(const std::string& a, const std::string& b) {
  // The unsigned char cast keeps tolower's argument in range for bytes above 127.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The value as sent: only the blanks between the colon and the value go, so that a value
// that ends in a blank ("Bearer " with an empty token) is told from one that does not.
std::string value_after_colon(std::string text) {
  const auto not_space = [](unsigned char c) { return c != ' ' && c != '\t'; };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_space));
  return text;
}

// The parts of a request as LoopbackHttpServer recorded it.
RecordedRequest parse_recorded_request(const std::string& raw) {
  RecordedRequest request;
  const size_t head_end = raw.find("\r\n\r\n");
  // Without a blank line every field stays empty.
  if (head_end == std::string::npos) return request;
  size_t line_end = raw.find("\r\n");
  const std::string first = raw.substr(0, line_end);
  // The request line splits at its first and last space: GET /a HTTP/1.1 gives method GET and
  // target /a.
  const size_t target_start = first.find(' ') + 1;
  request.method = first.substr(0, target_start - 1);
  request.target = first.substr(target_start, first.rfind(' ') - target_start);
  // Each header line ends at the next CR LF; the loop stops when line_start reaches the blank line
  // at head_end.
  for (size_t line_start = line_end + 2; line_start < head_end; line_start = line_end + 2) {
    line_end = raw.find("\r\n", line_start);
    const std::string line = raw.substr(line_start, line_end - line_start);
    const size_t colon = line.find(':');
    request.headers.emplace_back(line.substr(0, colon), value_after_colon(line.substr(colon + 1)));
  }
  request.body = raw.substr(head_end + 4);
  return request;
}

}  // namespace

std::vector<std::string> RecordedRequest::header_values(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) values.push_back(value);
  }
  return values;
}

RecordingHttpServer::RecordingHttpServer(Options options)
    : options_(std::move(options)),
      server_([this](const std::string& raw) { return answer(raw); }) {}

std::string RecordingHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<RecordedRequest> RecordingHttpServer::requests() {
  std::vector<RecordedRequest> parsed;
  for (const std::string& raw : server_.requests()) {
    if (raw.find("\r\n\r\n") != std::string::npos) parsed.push_back(parse_recorded_request(raw));
  }
  return parsed;
}

bool RecordingHttpServer::wait_for_requests(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate reads seen_ under the lock, so requests counted before the wait began still
  // count.
  return changed_.wait_for(lock, timeout, [&] { return seen_ >= count; });
}

// Called once the server has recorded a request.
std::optional<std::string> RecordingHttpServer::answer(const std::string& raw) {
  {
    std::lock_guard lock(mutex_);
    // Counted before the silent check, so waits also end for requests that get no answer.
    ++seen_;
  }
  changed_.notify_all();
  if (options_.silent) return std::nullopt;
  HttpAnswer scripted{options_.status, options_.body};
  if (options_.respond) scripted = options_.respond(parse_recorded_request(raw));
  std::string answer = "HTTP/1.1 " + std::to_string(scripted.status) + " Test\r\n";
  for (const auto& [name, value] : options_.headers) answer += name + ": " + value + "\r\n";
  // The exact Content-Length lets the client find the end of the body; the server closes the
  // socket after sending anyway.
  answer += "Content-Length: " + std::to_string(scripted.body.size()) +
            "\r\nConnection: close\r\n\r\n" + scripted.body;
  return answer;
}

}  // namespace morvane::testing
