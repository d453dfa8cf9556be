#pragma once
// SipHash-1-3 (one compression round, three finalization rounds) with a 64-bit result.

#include <cstdint>
#include <string_view>

#include "util/result.h"

namespace morvane {

// k0 and k1 are the key's first and second 64-bit halves (its bytes least significant
// first). Rounds are parameters so that the standard SipHash-2-4 vectors can check the
// key and byte conventions. Fails only when the crypto library cannot compute it.
Result<std::uint64_t> siphash(std::uint64_t k0, std::uint64_t k1, std::string_view bytes,
                              unsigned compression_rounds, unsigned finalization_rounds);

inline Result<std::uint64_t> siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  return siphash(k0, k1, bytes, 1, 3);
}

}  // namespace morvane
