#pragma once
// Z85, the printable Base85 of ZeroMQ: each group of four bytes, read big-endian, becomes
// five characters of an alphabet that needs no escaping in JSON or JavaScript strings.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace morvane {

// The encoded text, or nothing when the byte count is not a multiple of four.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace morvane
