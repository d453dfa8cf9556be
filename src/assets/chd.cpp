/*
 * Maps a key to its slot: one keyed SipHash yields three values, one of which picks the
 * displacement pair that places the key.
 */
#include "assets/chd.h"

#include "util/siphash.h"

namespace morvane {

ChdHashes chd_hashes(std::uint64_t hash_key, std::string_view key) {
  SipHasher13 hasher(0, hash_key);
  hasher.write_u64_le(key.size());
  hasher.write(key);
  const Hash128 hash = hasher.finish128();
  // g is the first word's high half, f1 its low half, f2 the second word's low half.
  return ChdHashes{static_cast<std::uint32_t>(hash.h1 >> 32), static_cast<std::uint32_t>(hash.h1),
                   static_cast<std::uint32_t>(hash.h2)};
}

std::size_t chd_place(const ChdHashes& hashes, ChdDisplacement displacement,
                      std::size_t entry_count) {
  // Unsigned 32-bit arithmetic wraps, which is the mod 2^32 the slot formula wants.
  const std::uint32_t mixed = displacement.d2 + hashes.f1 * displacement.d1 + hashes.f2;
  // Example: d2=1, f1=3, d1=2, f2=4 give 11, which is slot 3 of a 4-entry table.
  return mixed % entry_count;
}

std::optional<std::size_t> chd_slot(const ChdIndex& index, std::size_t entry_count,
                                    std::string_view key) {
  if (index.displacements.empty() || entry_count == 0) return std::nullopt;
  const ChdHashes hashes = chd_hashes(index.hash_key, key);
  // g mod the pair count is the bucket the builder grouped this key in, since it makes one pair
  // per bucket.
  const ChdDisplacement displacement = index.displacements[hashes.g % index.displacements.size()];
  return chd_place(hashes, displacement, entry_count);
}

}  // namespace morvane
