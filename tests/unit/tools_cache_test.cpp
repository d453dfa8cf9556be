/*
 * Checks that tools_cache_size totals the bytes of regular files under product_home()/tools/cache.
 * It follows no symbolic link inside the tree, yet accepts a root that is itself one. It skips
 * directories it cannot read and walks trees hundreds of levels deep. Each test builds its tree in
 * the LifecycleSandbox and compares the result, and download_bytes(app) where checked, with an
 * exact byte count.
 */
#include "server/tools_cache.h"

#include <gtest/gtest.h>

#include <optional>

#include "lifecycle_sandbox.h"
#include "reduced_privileges.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

class ToolsCache : public testing::LifecycleSandbox {
 protected:
  fs::path cache() const { return product_home() / "tools" / "cache"; }
  static void write_bytes(const fs::path& path, size_t size) {
    testing::write_test_file(path, std::string(size, 'x'));
  }
};

TEST_F(ToolsCache, MissingCacheCountsNothing) {
  EXPECT_EQ(tools_cache_dir(), cache());
  EXPECT_EQ(tools_cache_size(), 0u);
  EXPECT_EQ(download_bytes(app), 0u);
}

TEST_F(ToolsCache, CountsFilesAtEveryDepthButNoLinks) {
  write_bytes(cache() / "a.bin", 100);
  write_bytes(cache() / "uv" / "b.bin", 20);
  write_bytes(cache() / "uv" / "deep" / "deeper" / "c.bin", 3);
  fs::create_directories(cache() / "empty");
  // A large file outside the cache, reached through links of both kinds.
  const fs::path outside = root.path() / "outside";
  write_bytes(outside / "big.bin", 1 << 20);
  fs::create_symlink(outside / "big.bin", cache() / "big-link");
  fs::create_directory_symlink(outside, cache() / "outside-link");
  // A loop: following it would never end.
  fs::create_directory_symlink(cache(), cache() / "uv" / "loop");
  fs::create_symlink(cache() / "nowhere", cache() / "dangling");

  // The total is 100 + 20 + 3 = 123. The 1 MiB file reached through both links, the loop back to
  // the root, the dangling link and the empty directory add nothing.
  EXPECT_EQ(tools_cache_size(), 123u);
  EXPECT_EQ(download_bytes(app), 123u);
}

TEST_F(ToolsCache, UnreadableDirectoriesAreSkipped) {
  write_bytes(cache() / "a.bin", 5);
  write_bytes(cache() / "locked" / "b.bin", 7);
  fs::permissions(cache() / "locked", fs::perms::none);
  std::optional<std::uint64_t> size;
  {
    // WithoutFileOverride drops the file-override capabilities for its scope, and ok() reports
    // whether that worked; size stays empty otherwise.
    testing::WithoutFileOverride unprivileged;  // root would read the directory anyway
    if (unprivileged.ok()) size = tools_cache_size();
  }
  // Permissions are restored before the assertion so the tree can still be removed if the test
  // stops there. Only a.bin's 5 bytes are expected, not the 7 bytes of b.bin.
  fs::permissions(cache() / "locked", fs::perms::owner_all);
  ASSERT_TRUE(size) << "could not give up the file-override capabilities";
  EXPECT_EQ(*size, 5u);
}

TEST_F(ToolsCache, RootMayBeALinkToTheCache) {
  const fs::path real = root.path() / "real-cache";
  write_bytes(real / "a.bin", 9);
  fs::create_directories(cache().parent_path());
  // The cache path is now a directory link to real-cache, and the walk must start through it to
  // find the 9 bytes.
  fs::create_directory_symlink(real, cache());
  EXPECT_EQ(tools_cache_size(), 9u);
}

TEST_F(ToolsCache, DeepTreesNeedNoStack) {
  std::string relative;
  // Builds 300 nested "d" directories, a depth that a recursive walk could not be trusted to
  // survive.
  for (int i = 0; i < 300; ++i) relative += "d/";
  write_bytes(cache() / relative / "leaf", 4);
  EXPECT_EQ(tools_cache_size(), 4u);
}

}  // namespace
}  // namespace morvane
