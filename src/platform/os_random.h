#pragma once
// Bytes from the operating system's random source.

#include <cstdint>
#include <span>

namespace morvane {

// Fills the bytes from getrandom(2); it blocks only until the kernel's pool is first
// seeded, and does not fail.
void fill_os_random(std::span<std::uint8_t> bytes);

}  // namespace morvane
