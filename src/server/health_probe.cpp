#include "server/health_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "platform/unique_fd.h"
#include "util/text.h"

namespace morvane {
namespace {

constexpr std::string_view kRequest =
    "GET /healthz HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
static_assert(kRequest.size() == 61);

// Non-blocking mode makes connect return EINPROGRESS at once. poll then waits for writability, and
// SO_ERROR tells whether the connection really succeeded. The saved flags are restored afterwards,
// so the later send and recv block under their time-outs.
bool connect_within(int fd, const sockaddr_in& address, int timeout_ms) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return false;
    pollfd pfd{fd, POLLOUT, 0};
    int ready;
    do {
      // An interrupted poll is retried with the full timeout_ms again.
      ready = poll(&pfd, 1, timeout_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  return fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

bool healthy_answer(std::string_view received) {
  // utf8_lossy may replace invalid bytes with multi-byte characters, so positions 9 and 12 are
  // checked to start characters. For example "HTTP/1.0 200" of exactly 12 bytes passes, because
  // boundary(12) holds at the end.
  const std::string text = utf8_lossy(received);
  auto boundary = [&](size_t i) {
    return i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  };
  return text.size() >= 12 && text.compare(0, 7, "HTTP/1.") == 0 && boundary(9) && boundary(12) &&
         text.compare(9, 3, "200") == 0;
}

bool probe_health(uint16_t port) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (!connect_within(fd.get(), address, 500)) return false;

  const timeval two_seconds{2, 0};
  setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &two_seconds, sizeof two_seconds);
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &two_seconds, sizeof two_seconds);

  for (size_t sent = 0; sent < kRequest.size();) {
    ssize_t n = send(fd.get(), kRequest.data() + sent, kRequest.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }

  // Sixteen bytes cover the 12-character status test; the rest of the answer is never read.
  char buffer[16];
  size_t received = 0;
  while (received < sizeof buffer) {
    ssize_t n = recv(fd.get(), buffer + received, sizeof buffer - received, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of stream, time-out or error: what arrived still counts
    received += static_cast<size_t>(n);
  }
  fd.reset();
  return healthy_answer(std::string_view(buffer, received));
}

}  // namespace morvane
