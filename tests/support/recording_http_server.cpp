#include "recording_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace morvane::testing {
namespace {

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

int bound_loopback_socket(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("bind failed");
  }
  *port = ntohs(address.sin_port);
  return fd;
}

std::string trim(std::string text) {
  const auto not_space = [](unsigned char c) { return c != ' ' && c != '\t'; };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), not_space));
  text.erase(std::find_if(text.rbegin(), text.rend(), not_space).base(), text.end());
  return text;
}

}  // namespace

std::vector<std::string> RecordedRequest::header_values(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (same_name(key, name)) values.push_back(value);
  }
  return values;
}

RecordingHttpServer::RecordingHttpServer(Options options) : options_(std::move(options)) {
  listen_fd_ = bound_loopback_socket(&port_);
  if (listen(listen_fd_, 16) != 0) throw std::runtime_error("listen failed");
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { serve(); });
}

RecordingHttpServer::~RecordingHttpServer() {
  std::uint64_t one = 1;
  (void)!write(stop_fd_, &one, sizeof one);
  thread_.join();
  for (int fd : held_fds_) close(fd);
  close(listen_fd_);
  close(stop_fd_);
}

std::string RecordingHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RecordedRequest> RecordingHttpServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool RecordingHttpServer::wait_for_requests(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void RecordingHttpServer::serve() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    handle(fd);
  }
}

// Reads one request (head, then a Content-Length body), records it, then answers or holds.
void RecordingHttpServer::handle(int fd) {
  std::string data;
  size_t head_end = std::string::npos;
  size_t body_length = 0;
  RecordedRequest request;
  for (;;) {
    if (head_end != std::string::npos && data.size() >= head_end + 4 + body_length) break;
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (poll(fds, 2, 5000) <= 0 || fds[1].revents) {
      close(fd);
      return;
    }
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      close(fd);
      return;
    }
    data.append(buffer, static_cast<size_t>(got));
    if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
      size_t line_start = 0;
      size_t line_end = data.find("\r\n");
      const std::string first = data.substr(0, line_end);
      request.method = first.substr(0, first.find(' '));
      const size_t target_start = first.find(' ') + 1;
      request.target = first.substr(target_start, first.rfind(' ') - target_start);
      while ((line_start = line_end + 2) < head_end) {
        line_end = data.find("\r\n", line_start);
        const std::string line = data.substr(line_start, line_end - line_start);
        const size_t colon = line.find(':');
        request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
      }
      for (const auto& value : request.header_values("Content-Length")) {
        body_length = std::stoul(value);
      }
    }
  }
  request.body = data.substr(head_end + 4, body_length);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  changed_.notify_all();
  if (options_.silent) {
    held_fds_.push_back(fd);
    return;
  }
  std::string answer = "HTTP/1.1 " + std::to_string(options_.status) + " Test\r\n";
  for (const auto& [name, value] : options_.headers) answer += name + ": " + value + "\r\n";
  answer += "Content-Length: " + std::to_string(options_.body.size()) +
            "\r\nConnection: close\r\n\r\n" + options_.body;
  (void)!write(fd, answer.data(), answer.size());
  close(fd);
}

int dead_loopback_port() {
  int port = 0;
  close(bound_loopback_socket(&port));
  return port;
}

}  // namespace morvane::testing
