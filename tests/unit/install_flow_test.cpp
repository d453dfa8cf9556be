#include "server/install_flow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "port_holder.h"
#include "server/deployment.h"
#include "server/free_port.h"
#include "server/status.h"
#include "standin_lifecycle.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool bindable(uint16_t port) { return find_free_port(port, {}) == port; }

// A port that served a connection a moment ago (another test's server) cannot be bound
// without address reuse until its TIME-WAIT is over; wait that out rather than skip.
bool settles_bindable(uint16_t port) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(70);
  while (!bindable(port)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return true;
}

class InstallFlow : public testing::StandinLifecycle {
 protected:
  fs::path marker() const { return install_pending_path(desktop()); }
  static json list_call(const json& instances) {
    return ok_call({"list"}, {{"instances", instances}});
  }
  // Every step of the flow succeeds; nothing is listed.
  void script_good_install() {
    script({list_call(json::array()), ok_call({"install"}), ok_call({"autostart"}),
            ok_call({"start"})});
  }
  // The --port and --plugin-debug-port of the install call.
  std::pair<std::string, std::string> chosen_ports() {
    for (const auto& argv : argvs()) {
      if (argv[0] != "install") continue;
      return {argv[9], argv[11]};
    }
    ADD_FAILURE() << "no install call";
    return {};
  }
  std::vector<std::string> words() {
    std::vector<std::string> out;
    for (const auto& argv : argvs()) out.push_back(argv[0]);
    return out;
  }
};

TEST_F(InstallFlow, RunsItsFourVectorsAndRemovesTheMarkerAfterTheStart) {
  script_good_install();
  testing::write_test_file(marker(), "left by a broken install");
  ASSERT_EQ(outcome(install_and_start(app)), "ok");
  const auto [port, debug_port] = chosen_ports();
  const std::string d = desktop_text();
  EXPECT_EQ(argvs(), (std::vector<json>{
                         {"list", "--output", "json"},
                         {"install", "--dir", d, "--driver", "native", "--name", "desktop", "--yes",
                          "--port", port, "--plugin-debug-port", debug_port, "--verbose",
                          "--output", "json"},
                         {"autostart", "disable", "--dir", d, "--output", "json"},
                         {"start", "--dir", d, "--output", "json"},
                     }));
  EXPECT_EQ(log_ops(), (std::vector<std::string>{"list", "install", "install", "install"}));
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(InstallFlow, OnAnIdleMachineTakes5300And5402) {
  testing::FixedPortsLock fixed_ports;
  if (!settles_bindable(5300) || !settles_bindable(5402)) {
    GTEST_SKIP() << "5300 or 5402 is in use here";
  }
  script_good_install();
  ASSERT_EQ(outcome(install_and_start(app)), "ok");
  EXPECT_EQ(chosen_ports(), std::make_pair(std::string("5300"), std::string("5402")));
}

TEST_F(InstallFlow, WithTheLowHundredTakenBothPortsMoveUp) {
  testing::FixedPortsLock fixed_ports;
  std::vector<UniqueFd> held;
  for (uint16_t port = 5300; port < 5400; ++port) {
    if (!settles_bindable(port)) GTEST_SKIP() << port << " is in use here";
    held.push_back(testing::hold_port(port));
    if (!held.back()) GTEST_SKIP() << port << " is in use here";
  }
  if (!settles_bindable(5402) || !settles_bindable(5403)) {
    GTEST_SKIP() << "5402 or 5403 is in use here";
  }
  script_good_install();
  ASSERT_EQ(outcome(install_and_start(app)), "ok");
  EXPECT_EQ(chosen_ports(), std::make_pair(std::string("5402"), std::string("5403")));
}

TEST_F(InstallFlow, ListedInstancesLendTheirPortsExceptTheDesktopOne) {
  const fs::path other = sandbox.root.path() / "other";
  testing::write_test_file(other / "deployment.yaml", "port: 6000\nnative_debug_port: 6001\n");
  const fs::path odd = sandbox.root.path() / "odd";
  testing::write_test_file(odd / "deployment.yaml", "native_debug_port: !debug 6101\n");
  const fs::path desktop_alias = sandbox.root.path() / "alias";
  fs::create_directories(desktop());
  fs::create_directory_symlink(desktop(), desktop_alias);
  testing::write_test_file(desktop() / "deployment.yaml", "native_debug_port: 6201\n");
  const json list = {{"instances",
                      {
                          {{"dir", other.string()}, {"port", 6002}},
                          {{"port", 6003}},              // no dir
                          {{"dir", 9}, {"port", 6004}},  // dir not a text
                          {{"dir", odd.string()}},       // tagged debug port
                          {{"dir", desktop_alias.string()}, {"port", 6200}},
                          {{"dir", (sandbox.root.path() / "gone").string()}, {"port", -1}},
                          {{"port", 6005.0}},
                          {{"port", 65536}},
                          {{"port", "6006"}},
                          "not an instance",
                      }}};
  EXPECT_EQ(ports_of_listed_instances(list, desktop()),
            (std::vector<uint16_t>{6002, 6001, 6003, 6004, 6101}));
  EXPECT_TRUE(ports_of_listed_instances(json::array(), desktop()).empty());
  EXPECT_TRUE(ports_of_listed_instances({{"instances", {{"x", 1}}}}, desktop()).empty());
}

TEST_F(InstallFlow, DebugPortIsReadOnlyFromAValidRecord) {
  const struct {
    const char* yaml;
    std::optional<uint16_t> port;
  } cases[] = {
      {"native_debug_port: 5402\n", 5402},
      {"native_debug_port: 0x1522\n", 5410},
      {"name: x\nnative_debug_port: !!int 7\n", 7},
      {"native_debug_port: \"5402\"\n", std::nullopt},
      {"native_debug_port: -1\n", std::nullopt},
      {"native_debug_port: 65536\n", std::nullopt},
      {"native_debug_port: 5402.5\n", std::nullopt},
      {"native_debug_port: 1\nnative_debug_port: 2\n", std::nullopt},
      {"port: 1\n", std::nullopt},
      {"- 1\n", std::nullopt},
      {"native_debug_port: [\n", std::nullopt},
      {"native_debug_port: 1\n---\nnative_debug_port: 2\n", std::nullopt},
  };
  const fs::path dir = sandbox.root.path() / "instance";
  for (const auto& c : cases) {
    testing::write_test_file(dir / "deployment.yaml", c.yaml);
    EXPECT_EQ(native_debug_port(dir), c.port) << c.yaml;
  }
  EXPECT_EQ(native_debug_port(sandbox.root.path() / "missing"), std::nullopt);
}

TEST_F(InstallFlow, FailedListIsIgnored) {
  script({refused_call({"list"}, "list broke"), ok_call({"install"}), ok_call({"autostart"}),
          ok_call({"start"})});
  EXPECT_EQ(outcome(install_and_start(app)), "ok");
  EXPECT_EQ(words(), (std::vector<std::string>{"list", "install", "autostart", "start"}));
}

TEST_F(InstallFlow, FailedInstallEndsTheFlowAndKeepsTheMarker) {
  script({list_call(json::array()), refused_call({"install"}, "uv download failed")});
  EXPECT_EQ(outcome(install_and_start(app)), "uv download failed");
  EXPECT_EQ(words(), (std::vector<std::string>{"list", "install"}));
  EXPECT_TRUE(fs::exists(marker()));
}

TEST_F(InstallFlow, FailedAutostartSwitchIsIgnored) {
  script({list_call(json::array()), ok_call({"install"}),
          refused_call({"autostart"}, "no autostart here"), ok_call({"start"})});
  EXPECT_EQ(outcome(install_and_start(app)), "ok");
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(InstallFlow, FailedStartKeepsTheMarkerSoTheInstanceCountsAsNotInstalled) {
  // The install is acted out for real: the record exists afterwards.
  script({list_call(json::array()), refused_call({"start"}, "server did not start")});
  EXPECT_EQ(outcome(install_and_start(app)), "server did not start");
  EXPECT_TRUE(read_deployment_file(desktop()).has_value());
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_EQ(compute_status(app).phase, "not_installed");
}

TEST_F(InstallFlow, NoFreeServerPortLeavesNoMarkerAndRunsNothingMore) {
  json instances = json::array();
  for (int port = 5300; port < 5500; ++port) instances.push_back({{"port", port}});
  script({list_call(instances)});
  EXPECT_EQ(outcome(install_and_start(app)), "no free port near 5300");
  EXPECT_EQ(words(), std::vector<std::string>{"list"});
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(InstallFlow, NoFreeDebugPortLeavesNoMarker) {
  testing::FixedPortsLock fixed_ports;
  // One free server port; every debug candidate listed.
  std::optional<uint16_t> server_port;
  for (uint16_t port = 5300; port < 5400 && !server_port; ++port) {
    if (bindable(port)) server_port = port;
  }
  if (!server_port) GTEST_SKIP() << "5300-5399 are all in use here";
  json instances = json::array();
  for (int port = 5300; port <= 5600; ++port) {
    if (port != *server_port) instances.push_back({{"port", port}});
  }
  script({list_call(instances)});
  EXPECT_EQ(outcome(install_and_start(app)), "no free port near 5401");
  EXPECT_EQ(words(), std::vector<std::string>{"list"});
  EXPECT_FALSE(fs::exists(marker()));
}

}  // namespace
}  // namespace morvane
