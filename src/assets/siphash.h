#pragma once
// SipHash-1-3 with the 128-bit output, fed incrementally so that a lookup hashes its key
// without building a message buffer.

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
  SipHasher13(std::uint64_t k0, std::uint64_t k1);
  void write(std::string_view bytes);
  void write_u64_le(std::uint64_t value);
  Hash128 finish128() const;

 private:
  void compress(std::uint64_t block);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;  // pending bytes, little-endian
  std::size_t tail_len_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace morvane
