/*
 * Tests run_exit_step, the work done on application exit, against a sandbox whose mvctl records
 * each call and can be scripted to sleep, print or spawn children. The fixture clears the recorded
 * sidecar child around each test and opens two windows the step must hide. Its short limits
 * include a kill_tree that also records the killed pids. The tests show the step kills a recorded
 * child within kill_deadline and runs "stop" only when an instance record exists. They also show
 * it runs "autostart disable" only while the install-pending marker exists, and that it does
 * nothing once shutdown_handled is set.
 */
#include "app/exit_step.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "instance_record.h"
#include "mvctl/mvctl_slots.h"
#include "mvctl/streaming_runner.h"
#include "process_watch.h"
#include "standin_fixture.h"

namespace morvane {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using testing::eventually;
using testing::gone;
using testing::wait_for_pid;

class ExitStep : public ::testing::Test {
 protected:
  ExitStep() {
    // sidecar_child_pid outlives each test, so it is cleared here and in the destructor to keep
    // one test's recorded child from being killed in the next.
    sidecar_child_pid().set(nullptr);
    sandbox.app.add_window("main");
    sandbox.app.add_window("dashboard");
  }
  ~ExitStep() override { sidecar_child_pid().set(nullptr); }

  // Writing an instance record is what makes the exit step treat the server as installed and call
  // stop.
  void install() { testing::write_instance_record(sandbox.instance_dir(), 1); }
  // The first words of each mvctl call the stand-in saw.
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    for (const auto& call : sandbox.calls()) {
      std::string words;
      for (const auto& arg : call["argv"]) {
        // Arguments from "--dir" on name the instance directory and output format, so a call of
        // stop --dir X --output json reads "stop".
        if (arg == "--dir") break;
        words += (words.empty() ? "" : " ") + arg.get<std::string>();
      }
      out.push_back(words);
    }
    return out;
  }
  bool windows_hidden() {
    return !sandbox.app.window("main")->visible && !sandbox.app.window("dashboard")->visible;
  }

  // Short limits; kill calls counted.
  ExitStepLimits limits() {
    ExitStepLimits out;
    // With a 1500 ms deadline, the test whose child is never let go must take at least that long
    // and under 2500 ms.
    out.kill_deadline = std::chrono::milliseconds(1500);
    out.stop_timeout_seconds = 1;
    out.autostart_disable_timeout_seconds = 1;
    // The pid is recorded before the real tree kill so tests can check which processes were killed
    // and that none was killed twice.
    out.kill_tree = [this](const ChildProcess& child) {
      killed.push_back(child.pid());
      kill_process_tree(child);
    };
    return out;
  }

  testing::StandinSandbox sandbox;
  std::vector<int> killed;
};

TEST_F(ExitStep, NothingRecordedAndNothingInstalledRunsNothing) {
  const auto start = Clock::now();
  run_exit_step(sandbox.app, limits());
  // With nothing recorded and nothing installed the step has nothing to wait for, so it must
  // return within 500 ms.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_TRUE(windows_hidden());
  EXPECT_TRUE(killed.empty());
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(sandbox.app.state().shutdown_handled);
}

TEST_F(ExitStep, RunsOnceAndNotAfterASuccessfulQuit) {
  install();
  sandbox.app.state().shutdown_handled = true;  // as a successful "quit" leaves it
  // With the flag already set, the step neither calls mvctl nor hides the windows.
  run_exit_step(sandbox.app, limits());
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(sandbox.app.window("main")->visible);

  sandbox.app.state().shutdown_handled = false;
  // The first run stops the server and sets the flag, so the second run adds no call.
  run_exit_step(sandbox.app, limits());
  run_exit_step(sandbox.app, limits());
  EXPECT_EQ(calls(), (std::vector<std::string>{"stop"}));
}

TEST_F(ExitStep, StopsAnInstalledServerAndDisablesAutostartWhileTheMarkerExists) {
  install();
  sandbox.mark_install_pending();
  run_exit_step(sandbox.app, limits());
  EXPECT_EQ(calls(), (std::vector<std::string>{"stop", "autostart disable"}));
  const auto argv = sandbox.calls().front()["argv"];
  // The first call shows stop targets the sandbox instance directory and asks for JSON output.
  EXPECT_EQ(argv, json({"stop", "--dir", sandbox.instance_dir().string(), "--output", "json"}));
}

TEST_F(ExitStep, AFailedOrTimedOutStopIsReportedOnStandardErrorAndTheStepGoesOn) {
  install();
  sandbox.mark_install_pending();
  // The stop call sleeps 5000 ms, far beyond the 1-second stop timeout, so the step must give up,
  // report the timeout and still disable autostart.
  sandbox.script(json::array({{{"match", {"stop"}}, {"steps", {{{"sleep_ms", 5000}}}}}}));
  ::testing::internal::CaptureStderr();
  const auto start = Clock::now();
  run_exit_step(sandbox.app, limits());
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Four seconds leaves room for both one-second mvctl timeouts but not for the 5-second sleep.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(err, "failed to stop Morvane on exit: mvctl stop timed out\n");
  EXPECT_EQ(calls(), (std::vector<std::string>{"stop", "autostart disable"}));
}

TEST_F(ExitStep, StopFailureTextComesFromTheEnvelope) {
  install();
  // The reported text is the envelope's error message, not the exit-code text.
  sandbox.script(
      json::array({{{"match", {"stop"}},
                    {"steps", {{{"stdout", R"({"ok":false,"error":{"message":"port is held"}})"}}}},
                    {"exit", 1}}}));
  ::testing::internal::CaptureStderr();
  run_exit_step(sandbox.app, limits());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "failed to stop Morvane on exit: port is held\n");
  EXPECT_EQ(calls(), (std::vector<std::string>{"stop"}));  // no marker: no autostart disable
}

TEST_F(ExitStep, ALongInstallIsKilledWithItsChildrenThenTheServerIsStopped) {
  const auto in_group = sandbox.root.path() / "in-group.pid";
  const auto left = sandbox.root.path() / "left.pid";
  // The install spawns one child kept in its process group with the pipes held open and one that
  // leaves the group, then sleeps 60 s. The test can then check that the exit step's kill ends
  // both children as well.
  sandbox.script(
      json::array({{{"match", {"install"}},
                    {"steps",
                     {{{"child", {{"keep_pipes", true}, {"pid_file", in_group.string()}}}},
                      {{"child", {{"leave_group", true}, {"pid_file", left.string()}}}},
                      {{"stderr", "installing\n"}},
                      {{"sleep_ms", 60000}}}}}}));
  std::atomic<bool> install_ended = false;
  Result<json> install_result;
  // The install runs as an app task so that it is still running, and recorded in
  // sidecar_child_pid, when the exit step starts.
  sandbox.app.spawn([&] {
    install_result = run_mvctl_streaming(sandbox.app, "install", mvctl_args("install"));
    install_ended = true;
  });
  auto a = wait_for_pid(in_group);
  auto b = wait_for_pid(left);
  ASSERT_TRUE(a && b);
  // The runner records its child on its own thread, so the test polls until the slot is set before
  // reading the pid.
  ASSERT_TRUE(eventually([] { return sidecar_child_pid().get() != nullptr; }));
  const int install_pid = sidecar_child_pid().get()->pid();
  // The install wrote its record and marker before it was cut short.
  install();
  sandbox.mark_install_pending();

  const auto start = Clock::now();
  run_exit_step(sandbox.app, limits());
  // The bound is kill_deadline plus one second: the step must end soon after the kill rather than
  // wait out the deadline.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500 + 1000))
      << "the loop ends once the runner lets go of the killed child";
  EXPECT_EQ(killed, std::vector<int>{install_pid});
  // Joining the task makes install_result readable, since only the task writes it.
  sandbox.app.wait_for_tasks();
  EXPECT_TRUE(install_ended);
  EXPECT_FALSE(install_result);
  EXPECT_TRUE(eventually([&] { return gone(*a) && gone(*b) && gone(install_pid); }));
  // Stop and autostart disable follow the killed install because its record and marker were
  // written above.
  EXPECT_EQ(calls(), (std::vector<std::string>{"install", "stop", "autostart disable"}));
}

TEST_F(ExitStep, AChildThatStaysRecordedIsKilledOnceUntilTheDeadline) {
  // A recorded child that the runner never lets go of.
  SpawnOptions options;
  options.program = *sandbox.service.resolve("mvctl");
  options.args = {"__child", "--sleep-ms", "60000"};
  options.env = current_environment();
  auto first = spawn_process(options);
  auto second = spawn_process(options);
  ASSERT_TRUE(first && second);
  sidecar_child_pid().set(first->process);

  std::thread replace([&] {
    // A later recorded child (another lifecycle task's) is killed too.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    sidecar_child_pid().set(second->process);
  });
  const auto start = Clock::now();
  run_exit_step(sandbox.app, limits());
  const auto took = Clock::now() - start;
  replace.join();
  // The slot is never cleared, so the step waits out the 1500 ms deadline, killing each newly
  // recorded child once, and stops there.
  EXPECT_GE(took, std::chrono::milliseconds(1500));
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  // The first child is killed at once and the second after the thread records it at 500 ms;
  // neither is killed twice.
  EXPECT_EQ(killed, (std::vector<int>{first->process->pid(), second->process->pid()}));
  EXPECT_TRUE(first->process->wait_exit());
  EXPECT_TRUE(second->process->wait_exit());
  EXPECT_TRUE(calls().empty());  // nothing installed
}

}  // namespace
}  // namespace morvane
