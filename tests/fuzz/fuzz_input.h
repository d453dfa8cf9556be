#pragma once
// What every fuzz target shares: its input as text, and a broken promise as a crash that
// libFuzzer records.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace morvane::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

// A reader and its writer: whatever the reader takes from the text, written and read
// again, is the same.
template <class Read, class Write>
void require_round_trip(std::string_view text, Read read, Write write, const char* what) {
  const auto value = read(text);
  if (!value) return;
  require(read(write(*value)) == value, what);
}

}  // namespace morvane::fuzz
