/*
 * Searches for a CHD layout: hash keys come in turn from a seeded generator, and under each one
 * the keys are bucketed and every bucket must find a displacement pair placing its members in
 * free, distinct slots.
 */
#include "assets/chd_builder.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>

#include <fmt/format.h>

namespace morvane {
namespace {

// Keys per displacement pair, on average.
constexpr std::size_t kKeysPerBucket = 5;
constexpr int kMaxAttempts = 1000;

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::optional<ChdLayout> try_hash_key(const std::vector<ChdHashes>& hashes,
                                      std::uint64_t hash_key) {
  const std::size_t n = hashes.size();
  // About five keys per bucket, rounded up: 12 keys give 3 buckets, and the table gets one pair
  // per bucket.
  const std::size_t bucket_count = (n + kKeysPerBucket - 1) / kKeysPerBucket;
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  // Largest buckets go first while most slots are free; the stable sort keeps ties in bucket order
  // so the result is reproducible.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  ChdLayout layout{hash_key, std::vector<ChdDisplacement>(bucket_count, {0, 0}),
                   std::vector<std::size_t>(n)};
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> slots;
  for (std::size_t bucket : order) {
    const auto& members = buckets[bucket];
    bool placed = false;
    // Pairs are tried in order from (0,0) with both values below the key count; an empty bucket
    // takes (0,0) at once.
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        slots.clear();
        for (std::size_t key : members) {
          const std::size_t slot = chd_place(hashes[key], {d1, d2}, n);
          // A slot already held by an earlier bucket or by another member of this one rejects the
          // pair.
          if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) break;
          slots.push_back(slot);
        }
        if (slots.size() != members.size()) continue;
        for (std::size_t i = 0; i < members.size(); ++i) {
          taken[slots[i]] = true;
          layout.slot_to_key[slots[i]] = members[i];
        }
        layout.displacements[bucket] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return layout;
}

}  // namespace

Result<ChdLayout> build_chd(const std::vector<std::string>& keys, std::uint64_t seed) {
  std::set<std::string_view> seen;
  for (const auto& key : keys) {
    // Equal keys hash alike and could never get two slots, so they are refused before any search.
    if (!seen.insert(key).second) return fail(fmt::format("duplicate key {}", key));
  }
  std::uint64_t state = seed;
  // Even with no keys a hash key is drawn; lookups then find nothing.
  if (keys.empty()) return ChdLayout{splitmix64(state), {}, {}};
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const std::uint64_t hash_key = splitmix64(state);
    std::vector<ChdHashes> hashes;
    hashes.reserve(keys.size());
    for (const auto& key : keys) hashes.push_back(chd_hashes(hash_key, key));
    if (auto layout = try_hash_key(hashes, hash_key)) return *layout;
  }
  return fail(fmt::format("no perfect hash found for {} keys", keys.size()));
}

}  // namespace morvane
