/*
 * Tests the child-process layer. OutputSplitter cuts output into pieces and overlay_environment
 * merges variables by name. ProcessSidecarService resolves programs in its directory, spawns them,
 * and delivers stdout and stderr pieces, then a final Terminated event, through next(). The
 * fixture writes throwaway shell scripts into a temp dir that is also the service's directory,
 * runs each to the end and collects its events. A fault test injects a reader starter that throws,
 * to check that the already running child is killed and reaped.
 */
#include "platform/process_sidecar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/output_splitter.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "test_files.h"

namespace morvane {
namespace {

using testing::TempDir;
using testing::write_test_file;
using Kind = SidecarEvent::Kind;

// Trace: "a\r\n" is cut after its line feed, leaving "b". The buffered "b" joins "c\rd\n"; that \r
// is no cut because a line feed follows in the same data. The leftover "e\rf" has no line feed, so
// it is cut after the \r. "fg" is held until finish releases it.
TEST(OutputSplitter, CutsAfterLineFeedsElseAfterCarriageReturns) {
  std::vector<std::string> pieces;
  auto sink = [&](std::string piece) { pieces.push_back(std::move(piece)); };
  OutputSplitter splitter;
  splitter.feed("a\r\nb", sink);
  splitter.feed("c\rd\ne\rf", sink);
  splitter.feed("g", sink);
  splitter.finish(sink);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a\r\n", "bc\rd\n", "e\r", "fg"}));
}

// Each pair replaces, in place, every entry whose name matches it ignoring case; the replaced
// entry keeps its own spelling. The pair is appended when its exact spelling is new. So
// "Http_Proxy=user" rewrites both http_proxy and HTTP_PROXY and is then appended itself, and "A=2"
// replaces "A=1".
TEST(OverlayEnvironment, LaterPairsReplaceEveryCaseOfTheirName) {
  auto env = overlay_environment({"PATH=/bin", "http_proxy=old", "KEEP=1"}, {{"HTTP_PROXY", "sys"},
                                                                             {"http_proxy", "sys"},
                                                                             {"A", "1"},
                                                                             {"Http_Proxy", "user"},
                                                                             {"A", "2"}});
  EXPECT_EQ(env, (std::vector<std::string>{"PATH=/bin", "http_proxy=user", "KEEP=1",
                                           "HTTP_PROXY=user", "A=2", "Http_Proxy=user"}));
}

// out and err join the data of their events. events keeps every event in order, including the
// final Terminated.
struct ChildRun {
  std::vector<SidecarEvent> events;
  std::string out, err;
  int pid = 0;
};

class SidecarServiceTest : public ::testing::Test {
 protected:
  TempDir dir;
  // The service is built over the temp dir, so resolve finds the scripts written there.
  ProcessSidecarService service{dir.path()};

  // A small shell-script program beside "the launcher".
  void program(const std::string& name, const std::string& script) {
    write_test_file(dir.path() / name, "#!/bin/sh\n" + script);
    // The script is made executable for its owner; without execute permission the spawn would
    // fail.
    std::filesystem::permissions(dir.path() / name, std::filesystem::perms::owner_all);
  }

  ChildRun run(const std::string& name, std::vector<std::string> args = {},
               std::vector<std::pair<std::string, std::string>> env = {}) {
    // resolve's result is dereferenced without a check, so the named program must already exist.
    // env holds the pairs overlaid on the child's environment.
    auto child = service.spawn({*service.resolve(name), std::move(args), std::move(env)});
    EXPECT_TRUE(child) << child.error();
    ChildRun run;
    run.pid = (*child)->pid();
    // next() yields events until it returns empty after the termination, so this loop drains the
    // child.
    while (auto event = (*child)->next()) {
      if (event->kind == Kind::Stdout) run.out += event->data;
      if (event->kind == Kind::Stderr) run.err += event->data;
      run.events.push_back(std::move(*event));
    }
    return run;
  }
};

TEST_F(SidecarServiceTest, DeliversPiecesThenTheTermination) {
  program("tool",
          "printf 'one\\ntwo\\rthree' ; printf 'e1\\n' >&2; sleep 0.1; printf 'e2' >&2\n"
          "exit 3\n");
  ChildRun r = run("tool");
  ASSERT_FALSE(r.events.empty());
  EXPECT_EQ(r.out, "one\ntwo\rthree");
  EXPECT_EQ(r.err, "e1\ne2");
  EXPECT_EQ(r.events.back().kind, Kind::Terminated);
  EXPECT_EQ(r.events.back().exit_code, 3);
  std::vector<std::string> err_pieces;
  for (const auto& e : r.events) {
    if (e.kind == Kind::Stderr) err_pieces.push_back(e.data);
  }
  // The sleep separates the two stderr writes, so "e1\n" arrives as its own piece and "e2", which
  // has no line feed, comes at the end.
  EXPECT_EQ(err_pieces, (std::vector<std::string>{"e1\n", "e2"}));
}

TEST_F(SidecarServiceTest, PassesArgumentsEnvironmentAndAnUnwrittenInput) {
  program("tool",
          "for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo\n"
          "echo \"$MV_TEST_VAR\"\n"
          "[ -p /dev/stdin ] && echo stdin-pipe\n"
          "cut -d' ' -f5 /proc/$$/stat\n");
  // For the duplicate name the later pair wins ("y"). Empty and non-UTF-8 arguments arrive as
  // given. stdin is a pipe that nothing is written to. Field 5 of /proc/$$/stat is the process
  // group, which equals the child's pid, so the child leads its own group.
  ChildRun r = run("tool", {"a b", "", "\xff"}, {{"MV_TEST_VAR", "x"}, {"MV_TEST_VAR", "y"}});
  EXPECT_EQ(r.out, "[a b][][\xff]\ny\nstdin-pipe\n" + std::to_string(r.pid) + "\n");
}

TEST_F(SidecarServiceTest, AChildHoldingThePipesDelaysTheTermination) {
  // The background subshell inherits the output pipe, so reading goes on until it exits, and
  // Terminated follows "late".
  program("tool", "(sleep 0.3; echo late) &\necho early\nexit 0\n");
  ChildRun r = run("tool");
  EXPECT_EQ(r.out, "early\nlate\n");
  EXPECT_EQ(r.events.back().kind, Kind::Terminated);
  EXPECT_EQ(r.events.back().exit_code, 0);
}

TEST_F(SidecarServiceTest, ADeathBySignalHasNoExitCode) {
  // Killing itself with signal 9 gives no output at all, only a Terminated event without an exit
  // code.
  program("tool", "kill -9 $$\n");
  ChildRun r = run("tool");
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].kind, Kind::Terminated);
  EXPECT_EQ(r.events[0].exit_code, std::nullopt);
}

TEST_F(SidecarServiceTest, AMissingProgramFailsToStart) {
  auto child = service.spawn({dir.path() / "absent", {}, {}});
  ASSERT_FALSE(child);
  // The error is the system's text for the failed start, not an exception.
  EXPECT_EQ(child.error(), "No such file or directory");
}

TEST(SidecarServiceFaults, AChildWhoseReaderCannotStartIsKilledAndReaped) {
  TempDir dir;
  const auto pid_file = dir.path() / "pid";
  write_test_file(dir.path() / "tool", "#!/bin/sh\necho $$ > \"$1\"\nexec sleep 30\n");
  std::filesystem::permissions(dir.path() / "tool", std::filesystem::perms::owner_all);
  // Fails as a thread creation does, once the child is surely running.
  ProcessSidecarService service(dir.path(), [&](std::function<void()>) {
    while (read_file(pid_file).value_or("").find('\n') == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  auto child = service.spawn({dir.path() / "tool", {pid_file.string()}, {}});
  ASSERT_FALSE(child);
  EXPECT_EQ(child.error(),
            "failed to start the output reader: " +
                std::make_error_code(std::errc::resource_unavailable_try_again).message());
  // Reaped: not even a zombie is left under its pid.
  const std::string pid = read_file(pid_file).value();
  // A zombie would still have a /proc entry, so its absence shows the child was also waited for.
  EXPECT_FALSE(std::filesystem::exists("/proc/" + pid.substr(0, pid.find('\n'))));
}

TEST(SidecarResolve, FindsTheProgramBesideTheExecutableOrAboveDeps) {
  ProcessSidecarService service;
  auto path = service.resolve("mvctl");
  ASSERT_TRUE(path);
  auto exe = std::filesystem::read_symlink("/proc/self/exe");
  // When the test binary sits in a "deps" directory, the program is expected one level higher,
  // beside that directory.
  auto expected =
      exe.parent_path().filename() == "deps" ? exe.parent_path().parent_path() : exe.parent_path();
  EXPECT_EQ(*path, expected / "mvctl");
}

}  // namespace
}  // namespace morvane
