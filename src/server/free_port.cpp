/*
 * Scans ports upward from a start for one no other program holds, by binding and listening on it,
 * first on all addresses and then on loopback.
 */
#include "server/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/unique_fd.h"

namespace morvane {
namespace {

constexpr int kCandidates = 200;
constexpr int kBacklog = 128;

// No address-reuse option: a port in TIME_WAIT or held by anyone counts as taken.
bool can_listen(in_addr_t address, uint16_t port) {
  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = htonl(address);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) return false;
  return listen(fd.get(), kBacklog) == 0;
}

}  // namespace

std::optional<uint16_t> find_free_port(uint16_t start, const std::vector<uint16_t>& excluded) {
  // The int loop variable keeps start + kCandidates from wrapping. With start 65400, only
  // 65400..65535 are tried, which is 136 candidates.
  for (int candidate = start; candidate < start + kCandidates && candidate <= 65535; ++candidate) {
    const auto port = static_cast<uint16_t>(candidate);
    if (std::find(excluded.begin(), excluded.end(), port) != excluded.end()) continue;
    if (!can_listen(INADDR_ANY, port)) continue;
    // Each test's socket is closed when can_listen returns, so the port handed back is left
    // unbound.
    if (can_listen(INADDR_LOOPBACK, port)) return port;
  }
  return std::nullopt;
}

}  // namespace morvane
