/*
 * Implements SipHash-1-3 incrementally. write packs bytes little-endian into an eight-byte tail
 * and compresses each full block. The finish functions run the last block and the finalization on
 * a copy of the state, so finishing leaves the hasher unchanged.
 */
#include "util/siphash.h"

#include <bit>

namespace morvane {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;
  // One SipRound of add, rotate and xor steps on the four words; compress runs it once per block,
  // and finalization runs it three times.
  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
  // Takes in the last block: the pending bytes with the message length in the top byte.
  void absorb_last(std::uint64_t tail, std::uint64_t length) {
    // Only the low byte of the length survives the shift: a 300-byte message puts 44 in the top
    // byte.
    const std::uint64_t last = tail | (length << 56);
    v3 ^= last;
    round();
    v0 ^= last;
  }
};

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1, Output output)
    : v0_(0x736f6d6570736575ULL ^ k0),
      v1_(0x646f72616e646f6dULL ^ k1 ^ (output == Output::Bits128 ? 0xee : 0)),
      v2_(0x6c7967656e657261ULL ^ k0),
      v3_(0x7465646279746573ULL ^ k1) {}

void SipHasher13::compress(std::uint64_t block) {
  State s{v0_, v1_, v2_, v3_};
  s.v3 ^= block;
  s.round();
  s.v0 ^= block;
  v0_ = s.v0;
  v1_ = s.v1;
  v2_ = s.v2;
  v3_ = s.v3;
}

void SipHasher13::write(std::string_view bytes) {
  for (unsigned char byte : bytes) {
    tail_ |= std::uint64_t{byte} << (8 * tail_len_);
    // After 10 bytes, one block of bytes 0 to 7 has been compressed, and bytes 8 and 9 sit in the
    // tail's low two bytes with tail_len_ at 2.
    if (++tail_len_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_len_ = 0;
    }
  }
  length_ += bytes.size();
}

void SipHasher13::write_u64_le(std::uint64_t value) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  write(std::string_view(bytes, 8));
}

std::uint64_t SipHasher13::finish64() const {
  State s{v0_, v1_, v2_, v3_};
  s.absorb_last(tail_, length_);
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.fold();
}

Hash128 SipHasher13::finish128() const {
  State s{v0_, v1_, v2_, v3_};
  s.absorb_last(tail_, length_);
  s.v2 ^= 0xee;
  for (int i = 0; i < 3; ++i) s.round();
  const std::uint64_t h1 = s.fold();
  s.v1 ^= 0xdd;
  for (int i = 0; i < 3; ++i) s.round();
  return Hash128{h1, s.fold()};
}

}  // namespace morvane
