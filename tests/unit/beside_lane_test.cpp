/*
 * Tests that BesideLane lets waiting requests with the same command and arguments share one run.
 * GatedRuns stands in for the command runner: each run records its command and payload, blocks
 * until the test releases it, then answers with its start number. Answers records, per caller
 * name, the numbers its replies received, with -1 for a failure.
 */
#include "app/beside_lane.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace morvane {
namespace {

using nlohmann::json;

// Runs that wait until the test lets each one go; each run answers with its number.
class GatedRuns {
 public:
  // number is the 1-based start order of this run. The run is held until release() reaches that
  // number.
  void operator()(const std::string& command, const IpcPayload& payload, IpcReply reply) {
    std::unique_lock lock(mutex_);
    const int number = ++started_;
    seen_.push_back(command + " " + payload.value.dump());
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ >= number; });
    lock.unlock();
    reply(IpcValue(number));
  }
  void wait_started(int runs) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_ >= runs; });
  }
  void release(int runs) {
    std::lock_guard lock(mutex_);
    released_ = runs;
    changed_.notify_all();
  }
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  int released_ = 0;
  std::vector<std::string> seen_;
};

class Answers {
 public:
  IpcReply to(const std::string& name) {
    return [this, name](Result<IpcValue> result) {
      std::lock_guard lock(mutex_);
      runs_[name].push_back(result ? result->get<int>() : -1);
    };
  }
  std::map<std::string, std::vector<int>> runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<int>> runs_;
};

// While run 1 is held, b and c arrive with equal arguments and share the later run 2, and the
// different arguments get run 3. Releasing 3 lets every run finish before the lane's scope closes
// and the checks run.
TEST(BesideLane, RequestsThatWaitTogetherShareOneLaterRunAndEachIsAnsweredOnce) {
  GatedRuns runs;
  Answers answers;
  {
    BesideLane lane(
        [&](const std::string& c, const IpcPayload& p, IpcReply r) { runs(c, p, std::move(r)); });
    lane.push("status", {json::object()}, answers.to("a"));
    runs.wait_started(1);
    // While the first run is held (a probe waiting on a hung server), more polls arrive.
    lane.push("status", {json::object()}, answers.to("b"));
    lane.push("status", {json{{"x", 1}}}, answers.to("other arguments"));
    lane.push("status", {json::object()}, answers.to("c"));
    runs.release(3);
  }
  EXPECT_EQ(runs.seen(), (std::vector<std::string>{"status {}", "status {}", R"(status {"x":1})"}));
  EXPECT_EQ(answers.runs(), (std::map<std::string, std::vector<int>>{
                                {"a", {1}}, {"b", {2}}, {"c", {2}}, {"other arguments", {3}}}));
}

}  // namespace
}  // namespace morvane
