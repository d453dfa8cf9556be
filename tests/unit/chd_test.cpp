/*
 * Tests the CHD lookup: chd_slot maps a key to a slot through a hash key and displacement pairs,
 * and chd_find returns the entry in that slot only when its key matches. build_chd lays out the
 * keys so that every key finds its own entry.
 */
#include "assets/chd.h"

#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/chd_builder.h"

namespace morvane {
namespace {

// With both displacement pairs zero, the stored hash key alone must send these four keys to slots
// 0 to 3.
TEST(Chd, KnownTablePlacesEachKeyInItsStoredSlot) {
  const ChdDisplacement pairs[] = {{0, 0}, {0, 0}};
  const ChdIndex index{0xE1B435A9F095E808ULL, pairs};
  const char* keys[] = {"/assets/index-DfEwolmM.js", "/index.html", "/assets/index-Vce5jNYQ.css",
                        "/assets/logo-DwXyEL9E.png"};
  for (std::size_t slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(chd_slot(index, 4, keys[slot]), slot) << keys[slot];
  }
}

struct Entry {
  std::string_view key;
};

// With an empty displacement list nothing is found, even a key that is among the entries.
TEST(Chd, TablesWithoutDisplacementPairsHoldNothing) {
  const std::vector<Entry> entries{{"/index.html"}};
  EXPECT_EQ(chd_find(ChdIndex{1, {}}, std::span<const Entry>(entries), "/index.html"), nullptr);
}

// A key is a slash followed by up to 23 characters picked byte by byte from the alphabet.
std::string random_key(std::mt19937_64& rng) {
  static constexpr std::string_view kAlphabet = "abcXYZ019-_./é";
  std::string key = "/";
  const std::size_t length = rng() % 24;
  for (std::size_t i = 0; i < length; ++i) key += kAlphabet[rng() % kAlphabet.size()];
  return key;
}

// Seed 42 makes the keys and hash keys repeatable. Probes end in '~', which random_key never
// produces, so none of them can be in the table.
TEST(Chd, BuiltTablesFindEveryKeyAndNoOther) {
  std::mt19937_64 rng(42);
  for (std::size_t size : {1u, 2u, 3u, 4u, 7u, 31u, 100u, 600u}) {
    std::set<std::string> unique;
    while (unique.size() < size) unique.insert(random_key(rng));
    const std::vector<std::string> keys(unique.begin(), unique.end());

    auto layout = build_chd(keys, rng());
    ASSERT_TRUE(layout) << layout.error();
    std::vector<Entry> entries;
    // slot_to_key gives, for each slot, the index of the key stored there, so entries come out in
    // table order.
    for (std::size_t key : layout->slot_to_key) entries.push_back({keys[key]});
    const ChdIndex index{layout->hash_key, layout->displacements};
    const std::span<const Entry> table(entries);

    for (const auto& key : keys) {
      const Entry* found = chd_find(index, table, key);
      ASSERT_NE(found, nullptr) << key;
      EXPECT_EQ(found->key, key);
    }
    for (int probe = 0; probe < 50; ++probe) {
      const std::string other = random_key(rng) + "~";
      EXPECT_EQ(chd_find(index, table, other), nullptr) << other;
    }
  }
}

TEST(Chd, BuildingRefusesRepeatedKeys) {
  auto layout = build_chd({"/a", "/b", "/a"}, 1);
  ASSERT_FALSE(layout);
  EXPECT_EQ(layout.error(), "duplicate key /a");
}

}  // namespace
}  // namespace morvane
