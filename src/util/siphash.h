#pragma once
// SipHash-1-3 (one compression round, three finalization rounds), with the 64-bit or the
// 128-bit output, fed incrementally so that a lookup hashes its key without building a
// message buffer. k0 and k1 are the key's halves, each read least significant byte first.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvane {

struct Hash128 {
  std::uint64_t h1;  // first 64-bit half of the output
  std::uint64_t h2;  // second half
};

class SipHasher13 {
 public:
  enum class Output { Bits64, Bits128 };
  SipHasher13(std::uint64_t k0, std::uint64_t k1, Output output = Output::Bits128);
  void write(std::string_view bytes);
  void write_u64_le(std::uint64_t value);
  // Only for a hasher made with Output::Bits128.
  Hash128 finish128() const;
  // Only for a hasher made with Output::Bits64.
  std::uint64_t finish64() const;

 private:
  void compress(std::uint64_t block);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;  // pending bytes, little-endian
  std::size_t tail_len_ = 0;
  std::uint64_t length_ = 0;
};

inline std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view bytes) {
  SipHasher13 hasher(k0, k1, SipHasher13::Output::Bits64);
  hasher.write(bytes);
  return hasher.finish64();
}

}  // namespace morvane
