#include "telemetry/uuid_v4.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/os_random.h"
#include "util/siphash.h"

namespace morvane {
namespace {

struct KeyPair {
  std::uint64_t k0;
  std::uint64_t k1;
};

std::uint64_t little_endian_64(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

// The calling thread's key pair, drawn from the OS on first use; every use advances k0.
KeyPair next_key_pair() {
  thread_local std::optional<KeyPair> keys;
  if (!keys) {
    std::array<std::uint8_t, 16> seed{};
    fill_os_random(seed);
    keys = KeyPair{little_endian_64(seed.data()), little_endian_64(seed.data() + 8)};
  }
  KeyPair current = *keys;
  ++keys->k0;
  return current;
}

// Nanoseconds since 1970 as a 128-bit number in 16 bytes, least significant first; 0
// before 1970. A 64-bit count reaches to 2262, so the upper eight bytes stay zero.
std::string clock_bytes() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  std::uint64_t value = ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
  std::string bytes(16, '\0');
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<char>(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

void fill_half(std::uint8_t* half) {
  const KeyPair keys = next_key_pair();
  const std::uint64_t hash = siphash13(keys.k0, keys.k1, clock_bytes());
  for (int i = 0; i < 8; ++i) half[i] = static_cast<std::uint8_t>(hash >> (8 * i));
}

}  // namespace

std::string new_uuid_v4() {
  std::array<std::uint8_t, 16> bytes{};
  fill_half(bytes.data());
  fill_half(bytes.data() + 8);
  bytes[6] = (bytes[6] & 0x0F) | 0x40;
  bytes[8] = (bytes[8] & 0x3F) | 0x80;

  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace morvane
