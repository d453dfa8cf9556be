/*
 * Fills the buffer from getrandom, resuming after partial reads and EINTR; after any other
 * failure, the bytes still missing come from std::random_device, one draw per byte.
 */
#include "platform/os_random.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace morvane {

void fill_os_random(std::span<std::uint8_t> bytes) {
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      // Any other error ends the loop with the rest still unfilled.
      break;
    }
  }
  if (filled == bytes.size()) return;
  // Kernels without getrandom: the library's own device source.
  std::random_device device;
  for (; filled < bytes.size(); ++filled) bytes[filled] = static_cast<std::uint8_t>(device());
}

}  // namespace morvane
