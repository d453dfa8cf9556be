/*
 * Computes SipHash with caller-chosen round counts through OpenSSL's EVP_MAC "SIPHASH"
 * implementation, returning the 64-bit result or an error text.
 */
#include "util/siphash13.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <memory>

namespace morvane {
namespace {

// Lays out the 16-byte key as k0's bytes followed by k1's, each least significant first.
std::array<unsigned char, 16> key_bytes(std::uint64_t k0, std::uint64_t k1) {
  std::array<unsigned char, 16> key{};
  for (int i = 0; i < 8; ++i) {
    key[i] = static_cast<unsigned char>(k0 >> (8 * i));
    key[8 + i] = static_cast<unsigned char>(k1 >> (8 * i));
  }
  return key;
}

}  // namespace

Result<std::uint64_t> siphash(std::uint64_t k0, std::uint64_t k1, std::string_view bytes,
                              unsigned compression_rounds, unsigned finalization_rounds) {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> mac(EVP_MAC_fetch(nullptr, "SIPHASH", nullptr),
                                                        EVP_MAC_free);
  if (!mac) return fail("SipHash is not available");
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> ctx(EVP_MAC_CTX_new(mac.get()),
                                                                EVP_MAC_CTX_free);
  // An output size of 8 selects the 64-bit result; the params point at this local and at the round
  // arguments, all of which outlive the init call.
  size_t size = 8;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &compression_rounds),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &finalization_rounds),
      OSSL_PARAM_construct_end(),
  };
  const auto key = key_bytes(k0, k1);
  std::array<unsigned char, 8> out{};
  size_t out_length = 0;
  // The short-circuit chain stops at the first failing step, and every failure, a missing context
  // included, gives the same message.
  if (!ctx || EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1 ||
      EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size()) != 1 ||
      EVP_MAC_final(ctx.get(), out.data(), &out_length, out.size()) != 1 || out_length != 8) {
    return fail("SipHash failed");
  }
  std::uint64_t result = 0;
  // The eight output bytes are read least significant first, matching the key_bytes convention.
  for (int i = 7; i >= 0; --i) result = (result << 8) | out[i];
  return result;
}

}  // namespace morvane
