#include "server/free_port.h"

#include <gtest/gtest.h>

#include <random>

#include "port_holder.h"

namespace morvane {
namespace {

// A run of `count` consecutive ports below the ephemeral range, all held by this test so
// that nothing else on the machine takes them meanwhile.
struct PortBlock {
  uint16_t base = 0;
  std::vector<UniqueFd> held;
  // Releasing closes the descriptor holding that port; the port must lie inside the block.
  void release(uint16_t port) { held[port - base].reset(); }
};

PortBlock hold_block(int count) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> pick(20000, 30000);
  for (int attempt = 0; attempt < 50; ++attempt) {
    PortBlock block;
    block.base = static_cast<uint16_t>(pick(random));
    for (int i = 0; i < count; ++i) {
      UniqueFd fd = testing::hold_port(static_cast<uint16_t>(block.base + i));
      // If any port of a run is busy, the partial block is dropped, closing its descriptors, and a
      // new base is tried, up to 50 times.
      if (!fd) break;
      block.held.push_back(std::move(fd));
    }
    if (static_cast<int>(block.held.size()) == count) return block;
  }
  ADD_FAILURE() << "no block of free ports";
  return {};
}

TEST(FreePort, SkipsExcludedAndBusyPorts) {
  PortBlock block = hold_block(6);
  const uint16_t b = block.base;
  block.release(b + 3);
  block.release(b + 4);
  block.release(b + 5);
  // Ports b to b+2 stay held, so b+3 is the first free one.
  EXPECT_EQ(find_free_port(b, {}), b + 3);
  EXPECT_EQ(find_free_port(b, {static_cast<uint16_t>(b + 3)}), b + 4);
  // A port excluded twice is skipped just as once.
  EXPECT_EQ(find_free_port(b + 3, {static_cast<uint16_t>(b + 3), static_cast<uint16_t>(b + 3)}),
            b + 4);
}

TEST(FreePort, NeedsBothTheWildcardAndTheLoopbackAddress) {
  PortBlock block = hold_block(3);
  const uint16_t b = block.base;
  // b: held on 127.0.0.1 only; b+1: held on 0.0.0.0; b+2: free.
  block.release(b);
  // Port b is bound on loopback only, so a check of the wildcard address alone would accept it;
  // b+1 stays held on the wildcard.
  UniqueFd loopback_only = testing::hold_port(b, INADDR_LOOPBACK);
  ASSERT_TRUE(loopback_only);
  block.release(b + 2);
  EXPECT_EQ(find_free_port(b, {}), b + 2);
}

TEST(FreePort, TriesExactlyTwoHundredCandidates) {
  PortBlock block = hold_block(1);
  const uint16_t b = block.base;
  block.release(b);
  std::vector<uint16_t> excluded;
  // Excluding b-199 to b fills all 200 candidates, so none is found; dropping b makes the 200th
  // candidate the answer (for b = 25000, candidates 24801 to 25000).
  for (int i = 0; i < 200; ++i) excluded.push_back(static_cast<uint16_t>(b - 199 + i));
  EXPECT_EQ(find_free_port(b - 199, excluded), std::nullopt);
  excluded.pop_back();
  EXPECT_EQ(find_free_port(b - 199, excluded), b);
}

TEST(FreePort, NeverGoesPastTheLastPort) {
  std::vector<uint16_t> excluded;
  // 65400 to 65535 is only 136 ports, so an empty answer shows the search stops at 65535 instead
  // of wrapping.
  for (int port = 65400; port <= 65535; ++port) excluded.push_back(static_cast<uint16_t>(port));
  EXPECT_EQ(find_free_port(65400, excluded), std::nullopt);
}

}  // namespace
}  // namespace morvane
