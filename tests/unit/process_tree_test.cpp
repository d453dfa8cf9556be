#include "platform/process_tree.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "process_watch.h"
#include "standin_fixture.h"

namespace morvane {
namespace {

using nlohmann::json;
using testing::eventually;
using testing::gone;
using testing::wait_for_pid;

TEST(ProcessTree, KillsTheGroupAndTheDescendantsThatLeftIt) {
  testing::StandinSandbox sandbox;
  const auto in_group = sandbox.root.path() / "in-group.pid";
  const auto left = sandbox.root.path() / "left.pid";
  sandbox.script(
      json::array({{{"steps",
                     {{{"child", {{"keep_pipes", true}, {"pid_file", in_group.string()}}}},
                      {{"child", {{"leave_group", true}, {"pid_file", left.string()}}}},
                      {{"sleep_ms", 60000}}}}}}));
  auto child = sandbox.service.spawn({*sandbox.service.resolve("mvctl"), {"install"}, {}});
  ASSERT_TRUE(child);
  auto a = wait_for_pid(in_group);
  auto b = wait_for_pid(left);
  ASSERT_TRUE(a && b);

  const auto start = std::chrono::steady_clock::now();
  // The in-group child holds the output pipes, so the Terminated event below only arrives once it
  // is dead too.
  EXPECT_EQ(kill_process_tree(*(*child)->process()), 2u);
  std::optional<SidecarEvent> last;
  while (auto event = (*child)->next()) last = event;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->kind, SidecarEvent::Kind::Terminated);
  EXPECT_EQ(last->exit_code, std::nullopt);
  EXPECT_TRUE(eventually([&] { return gone(*a) && gone(*b); }));
}

TEST(ProcessTree, AChildThatHasEndedIsLeftAlone) {
  testing::StandinSandbox sandbox;
  auto child = sandbox.service.spawn({*sandbox.service.resolve("mvctl"), {"version"}, {}});
  ASSERT_TRUE(child);
  auto process = (*child)->process();
  while ((*child)->next()) {
  }
  // The ended child stays unreaped while the handle lives, so its pid names nobody else.
  EXPECT_TRUE(gone(process->pid()));
  // Nothing is signalled for an ended child, so the count is 0.
  EXPECT_EQ(kill_process_tree(*process), 0u);
}

}  // namespace
}  // namespace morvane
