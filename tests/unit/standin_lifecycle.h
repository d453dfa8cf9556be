#pragma once
// Lifecycle tests against the real mvctl stand-in: scripted calls, the calls it received,
// the "mvctl-log" lines by operation name, and an optional telemetry endpoint to read the
// events the launcher sent.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "instance_record.h"
#include "mvctl/envelope.h"
#include "mvctl/mvctl_slots.h"
#include "recording_http_server.h"
#include "server/home.h"
#include "server/migrate_slots.h"
#include "standin_fixture.h"
#include "test_files.h"

namespace morvane::testing {

// Held by the tests that need the launcher's fixed port range (5300 upward) to themselves,
// across every test process of this machine: a file lock, released on destruction.
class FixedPortsLock {
 public:
  FixedPortsLock() {
    const auto path = std::filesystem::temp_directory_path() / "morvane-tests-fixed-ports.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FixedPortsLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FixedPortsLock(const FixedPortsLock&) = delete;
  FixedPortsLock& operator=(const FixedPortsLock&) = delete;

 private:
  int fd_ = -1;
};

class StandinLifecycle : public ::testing::Test {
 protected:
  using json = nlohmann::json;

  StandinLifecycle() { reset_slots(); }
  ~StandinLifecycle() override { reset_slots(); }

  // A call that answers with an envelope of ok and data, after a progress line naming it.
  static json ok_call(const json& match, const json& data = nullptr) {
    return {{"match", match},
            {"steps",
             {{{"stderr", "progress of " + match.dump() + "\n"}},
              {{"stdout", json({{"ok", true}, {"data", data}, {"error", nullptr}}).dump()}}}}};
  }
  // A call refused with the message, naming the failed step when given.
  static json refused_call(const json& match, const std::string& message,
                           const std::optional<std::string>& step = std::nullopt) {
    const json data = step ? json({{"step", *step}}) : json(nullptr);
    return {{"match", match},
            {"steps",
             {{{"stdout",
                json({{"ok", false}, {"data", data}, {"error", {{"message", message}}}}).dump()}}}},
            {"exit", 1}};
  }

  // "ok", or the failure's text.
  static std::string outcome(const Result<void>& result) { return result ? "ok" : result.error(); }

  // Scripts the stand-in's calls; calls that match none are acted out.
  void script(const std::vector<json>& calls) { sandbox.script(json(calls)); }
  // Forgets the calls received so far.
  void forget_calls() { std::filesystem::remove(sandbox.log_path); }

  std::filesystem::path desktop() const { return desktop_instance_dir(); }
  std::string desktop_text() const { return desktop().string(); }

  // Every call's argument vector, in order.
  std::vector<json> argvs() const {
    std::vector<json> out;
    for (const auto& call : sandbox.calls()) out.push_back(call["argv"]);
    return out;
  }
  // The operation names of the "mvctl-log" events, in order.
  std::vector<std::string> log_ops() {
    std::vector<std::string> out;
    for (const auto& event : app.events_named("mvctl-log")) out.push_back(event.payload["op"]);
    return out;
  }
  // The names of all events, in order.
  std::vector<std::string> event_names() {
    std::vector<std::string> out;
    for (const auto& event : app.events()) out.push_back(event.event);
    return out;
  }

  // Sends telemetry to a local endpoint from now on.
  void capture_telemetry() {
    telemetry = std::make_unique<RecordingHttpServer>();
    sandbox.env.set("MORVANE_TELEMETRY", std::nullopt);
    sandbox.env.set("MORVANE_DESKTOP_TELEMETRY_URL", telemetry->url("/telemetry"));
  }
  // The first `count` events posted, by the order they arrived.
  std::vector<json> telemetry_events(size_t count) {
    EXPECT_TRUE(telemetry->wait_for_requests(count, std::chrono::seconds(20)));
    std::vector<json> out;
    for (const auto& request : telemetry->requests()) out.push_back(json::parse(request.body));
    return out;
  }

  static void reset_slots() {
    migrate_from_slot().set(std::nullopt);
    migrate_driver_slot().set(std::nullopt);
    mvctl_language_slot().set("");
    (void)take_failed_step();
  }

  StandinSandbox sandbox;
  FakeApp& app = sandbox.app;
  std::unique_ptr<RecordingHttpServer> telemetry;
};

}  // namespace morvane::testing
