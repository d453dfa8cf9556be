#pragma once
// Static perfect-hash tables of the CHD kind (hash, displace, compress). Each key is hashed
// once with SipHash-1-3 (128-bit, keyed with 0 and the table's hash key) over its length
// as a little-endian u64 followed by its bytes; a displacement pair then places it in its
// own slot. Lookups take constant time and allocate nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace morvane {

struct ChdDisplacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

struct ChdIndex {
  std::uint64_t hash_key;
  std::span<const ChdDisplacement> displacements;
};

// The three values a key's hash contributes to its slot.
struct ChdHashes {
  std::uint32_t g;   // picks the displacement pair
  std::uint32_t f1;  // scaled by d1
  std::uint32_t f2;  // added
};

ChdHashes chd_hashes(std::uint64_t hash_key, std::string_view key);

// ((d2 + f1 * d1 + f2) mod 2^32) mod entry_count.
std::size_t chd_place(const ChdHashes& hashes, ChdDisplacement displacement,
                      std::size_t entry_count);

// The slot a key would occupy; nothing when the table has no displacement pairs or no
// entries. The caller still compares the key stored there.
std::optional<std::size_t> chd_slot(const ChdIndex& index, std::size_t entry_count,
                                    std::string_view key);

// The entry stored for `key` (entries with a `key` member), or null.
template <class Entry>
const Entry* chd_find(const ChdIndex& index, std::span<const Entry> entries, std::string_view key) {
  const auto slot = chd_slot(index, entries.size(), key);
  if (!slot || entries[*slot].key != key) return nullptr;
  return &entries[*slot];
}

}  // namespace morvane
