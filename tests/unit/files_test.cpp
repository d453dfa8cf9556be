/*
 * Tests write_atomic, which writes the bytes to temporary_sibling(file) and renames it over the
 * target, so readers see only whole contents. One test races two writers against four readers and
 * counts unreadable or mixed reads. The other forces failures at the rename and at the temporary
 * file and checks the error text and what is left behind.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace morvane {
namespace {

using testing::TempDir;

TEST(WriteAtomic, ReadersSeeAWholeFileWhileTwoWritersStoreIt) {
  TempDir dir;
  const auto file = dir.path() / "settings.json";
  // The two contents differ in length and byte, so any mix or truncation matches neither.
  const std::string contents[] = {std::string(40000, 'a'), std::string(24000, 'b')};
  ASSERT_TRUE(write_atomic(file, contents[0]));

  std::atomic<int> writers_left = 2;
  std::atomic<int> failed_writes = 0;
  std::atomic<int> torn_reads = 0;
  std::atomic<int> reads = 0;
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < 300; ++i) {
        // (i + w) % 2 makes the two writers store opposite contents at each step.
        if (!write_atomic(file, contents[(i + w) % 2])) ++failed_writes;
      }
      --writers_left;
    });
  }
  for (int r = 0; r < 4; ++r) {
    threads.emplace_back([&] {
      // Readers stop once both writers are done, so reads counts only reads made during the
      // writes.
      while (writers_left > 0) {
        const auto text = read_file(file);
        ++reads;
        // A failed read counts as torn too: the file exists throughout since the first write
        // above.
        if (!text || (*text != contents[0] && *text != contents[1])) ++torn_reads;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(torn_reads, 0) << "of " << reads;
  EXPECT_EQ(failed_writes, 0);
  EXPECT_FALSE(std::filesystem::exists(temporary_sibling(file)));
}

TEST(WriteAtomic, AFailedWriteSaysWhyAndLeavesTheTargetWithoutATemporaryFile) {
  TempDir dir;
  // A directory where the file should be: the rename fails once the bytes are written.
  const auto taken = dir.path() / "taken.json";
  std::filesystem::create_directories(taken / "inside");
  auto stored = write_atomic(taken, "x");
  ASSERT_FALSE(stored);
  // "Is a directory" is the system's text for EISDIR, raised by the rename onto a directory.
  EXPECT_EQ(stored.error(), "Is a directory");
  EXPECT_FALSE(std::filesystem::exists(temporary_sibling(taken)));

  // A directory in the way of the temporary sibling.
  const auto file = dir.path() / "kept.json";
  ASSERT_TRUE(write_atomic(file, "old"));
  // With a directory at the temporary path the write fails before any rename, so the target keeps
  // its old contents.
  std::filesystem::create_directories(temporary_sibling(file) / "inside");
  stored = write_atomic(file, "new");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "Is a directory");
  EXPECT_EQ(read_file(file), "old");
}

}  // namespace
}  // namespace morvane
