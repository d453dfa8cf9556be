#pragma once
// Build-time construction of a CHD table: a hash key and displacement pairs under which
// every key has a slot of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "assets/chd.h"
#include "util/result.h"

namespace morvane {

struct ChdLayout {
  std::uint64_t hash_key = 0;
  std::vector<ChdDisplacement> displacements;
  std::vector<std::size_t> slot_to_key;  // index into the keys, per slot
};

// Tries hash keys drawn deterministically from `seed` until every bucket of keys finds a
// displacement pair that places its keys in free slots, so a build is reproducible.
// Fails on a repeated key. No keys give a table without displacement pairs.
Result<ChdLayout> build_chd(const std::vector<std::string>& keys, std::uint64_t seed);

}  // namespace morvane
