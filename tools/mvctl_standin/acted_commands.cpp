/*
 * Plays out mvctl's commands: act_out picks a handler by the first word, and each handler prints
 * progress lines and steps that only pause, writes the files a real install would leave, and ends
 * with succeed or refuse. install writes deployment.yaml, which start, upgrade and list read back
 * through read_deployment_file. start and upgrade launch a server process, while stop and restart
 * end it. Versions are fixed constants, so an upgrade always lands on kLatestCoreVersion.
 */
#include "acted_commands.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include "output.h"
#include "platform/files.h"
#include "server/deployment.h"
#include "server/health_probe.h"
#include "server/home.h"
#include "server_process.h"
#include "util/text.h"

namespace standin {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kMvctlVersion = "0.9.3";
constexpr const char* kCoreVersion = "4.0.1";
constexpr const char* kLatestCoreVersion = "4.0.2";

// Prints the named steps as they "finish".
void run_steps(std::initializer_list<const char*> steps) {
  // The time reported for each step is the real length of its pause, measured on the steady clock.
  for (const char* name : steps) {
    const auto start = std::chrono::steady_clock::now();
    pause_step();
    step_done(name,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

void download(const std::string& file, double mib) {
  // Prints four lines at quarter steps. With 8.8 MiB, the 50% line shows "4.4 MiB / 8.8 MiB  50%".
  for (int percent : {25, 50, 75, 100}) {
    progress(fmt::format("  downloading {}  {:.1f} MiB / {:.1f} MiB  {}%", file,
                         mib * percent / 100, mib, percent));
    pause_step();
  }
}

// An empty value counts as missing. The option name is a parameter so that migrate can read --to.
std::optional<fs::path> instance_dir(const Invocation& call, const char* option = "--dir") {
  auto dir = call.option(option);
  if (!dir || dir->empty()) return std::nullopt;
  return fs::path(*dir);
}

// core_version is double-quoted so that a version such as 4.0 reads back as a string, not a
// number. The endpoint is built from the same port.
std::string record_yaml(uint16_t port, uint16_t debug_port, const std::string& version) {
  YAML::Emitter out;
  out << YAML::BeginMap;
  out << YAML::Key << "name" << YAML::Value << "desktop";
  out << YAML::Key << "driver" << YAML::Value << "native";
  out << YAML::Key << "port" << YAML::Value << port;
  out << YAML::Key << "native_debug_port" << YAML::Value << debug_port;
  out << YAML::Key << "endpoint" << YAML::Value << fmt::format("http://127.0.0.1:{}", port);
  out << YAML::Key << "core_version" << YAML::Value << YAML::DoubleQuoted << version;
  out << YAML::EndMap;
  // The emitter's text does not end in a newline, so one is added here.
  return std::string(out.c_str()) + "\n";
}

int install(const Invocation& call) {
  auto dir = instance_dir(call);
  auto port = call.option("--port");
  if (!dir || !port) return refuse("install needs --dir and --port", 2);
  // The debug port is 5402 when --plugin-debug-port is not given.
  const auto debug_port = call.option("--plugin-debug-port").value_or("5402");
  // Home is two levels above the instance: --dir /h/instances/desktop gives /h. This matches where
  // list looks for instances.
  const fs::path home = dir->parent_path().parent_path();

  progress(fmt::format("Installing Morvane {} into {}", kCoreVersion, dir->string()));
  run_steps({"Check prerequisites"});
  download("python-3.11.9-linux-x86_64.tar.gz", 24.1);
  fs::create_directories(home / "tools" / "cache");
  // Writes 4096 bytes so that a cache file really exists under tools/cache.
  std::ofstream(home / "tools" / "cache" / "python-3.11.9.tar.gz") << std::string(4096, 'p');
  run_steps({"Install Python runtime", "Install uv"});
  download(fmt::format("morvane-{}.whl", kCoreVersion), 8.7);
  run_steps({"Install Morvane", "Write instance record"});

  fs::create_directories(*dir / "data");
  fs::create_directories(*dir / "logs");
  // The empty marker file is created next to deployment.yaml.
  std::ofstream(*dir / ".mvctl-managed").flush();
  std::ofstream(*dir / "deployment.yaml")
      << record_yaml(static_cast<uint16_t>(std::stoi(*port)),
                     static_cast<uint16_t>(std::stoi(debug_port)), kCoreVersion);
  return succeed({{"dir", dir->string()}, {"port", std::stoi(*port)}, {"version", kCoreVersion}});
}

// Only the first start writes this file; an existing config.yaml is kept as it is.
void write_first_config(const fs::path& dir) {
  const fs::path config = dir / "data" / "config.yaml";
  if (fs::exists(config)) return;
  fs::create_directories(config.parent_path());
  std::ofstream(config) << "api:\n  webhook_prefix: /hook\n"
                           "plugin:\n  tool_call_timeout_seconds: 60\n"
                           "kest:\n  enabled: false\n  backend: local\n";
}

int start(const Invocation& call) {
  auto dir = instance_dir(call);
  if (!dir) return refuse("start needs --dir", 2);
  auto record = morvane::read_deployment_file(*dir);
  if (!record) return refuse(fmt::format("no Morvane instance in {}", dir->string()));
  // When the server already runs, nothing is launched, and start still succeeds with the same
  // endpoint.
  if (!running_server(*dir)) {
    run_steps({"Check instance"});
    write_first_config(*dir);
    // launch_server returns an error message only on failure, and that message becomes the refusal
    // with step start_server.
    if (auto error = launch_server(*dir, record->port)) {
      return refuse(*error, 1, {{"step", "start_server"}});
    }
    step_done("Start Morvane", 0.2);
  }
  return succeed({{"endpoint", record->endpoint}, {"port", record->port}});
}

int stop(const Invocation& call) {
  auto dir = instance_dir(call);
  if (!dir) return refuse("stop needs --dir", 2);
  // The state is read before stopping so the result says whether anything was stopped. stop_server
  // is called either way.
  const bool was_running = running_server(*dir).has_value();
  stop_server(*dir);
  if (was_running) step_done("Stop Morvane", 0.1);
  return succeed({{"stopped", was_running}});
}

int restart(const Invocation& call) {
  auto dir = instance_dir(call);
  if (!dir) return refuse("restart needs --dir", 2);
  // After this stop, start always finds no running server and launches one.
  stop_server(*dir);
  return start(call);
}

int upgrade(const Invocation& call) {
  auto dir = instance_dir(call);
  if (!dir) return refuse("upgrade needs --dir", 2);
  auto record = morvane::read_deployment_file(*dir);
  if (!record) return refuse(fmt::format("no Morvane instance in {}", dir->string()));
  // A dry run reads the record but changes nothing.
  if (call.flag("--dry-run")) {
    return succeed(
        {{"source_version", record->core_version}, {"latest_version", kLatestCoreVersion}});
  }
  // Only a server that was running before the upgrade is launched again afterwards.
  const bool was_running = running_server(*dir).has_value();
  stop_server(*dir);
  download(fmt::format("morvane-{}.whl", kLatestCoreVersion), 8.8);
  run_steps({"Install Morvane"});
  // The raw file is read again to keep native_debug_port, which falls back to 5402 when absent.
  YAML::Node document = YAML::LoadFile((*dir / "deployment.yaml").string());
  std::ofstream(*dir / "deployment.yaml") << record_yaml(
      record->port, document["native_debug_port"].as<uint16_t>(5402), kLatestCoreVersion);
  if (was_running) {
    if (auto error = launch_server(*dir, record->port)) return refuse(*error);
  }
  return succeed({{"version", kLatestCoreVersion}});
}

int migrate(const Invocation& call) {
  // --from may be empty for a dry run. A real run needs it to name a folder that holds
  // deployment.yaml.
  auto from = call.option("--from").value_or("");
  auto to = instance_dir(call, "--to");
  if (!to) return refuse("migrate needs --to", 2);
  if (call.flag("--dry-run")) {
    // The dry-run plan is fixed and does not look at the source.
    return succeed({{"from", from},
                    {"to", to->string()},
                    {"items", {"config", "plugins", "data"}},
                    {"bytes", 1048576}});
  }
  if (from.empty() || !fs::exists(fs::path(from) / "deployment.yaml")) {
    return refuse(fmt::format("no Morvane instance in {}", from), 1, {{"step", "read_source"}});
  }
  run_steps({"Read source instance", "Copy configuration", "Copy plugins", "Copy data"});
  return succeed({{"from", from}, {"to", to->string()}});
}

int autostart(const Invocation& call) {
  const std::string what = call.word(1);
  // Only enable and disable are accepted, and nothing is written for either.
  if (what != "enable" && what != "disable") return refuse("autostart needs enable or disable", 2);
  return succeed({{"autostart", what == "enable"}});
}

int sysconfig(const Invocation& call) {
  auto dir = instance_dir(call);
  // The words must be "sysconfig set KEY VALUE", which is at least four.
  if (!dir || call.word(1) != "set" || call.words.size() < 4) {
    return refuse("usage: sysconfig set KEY VALUE --dir D", 2);
  }
  const fs::path config = *dir / "data" / "config.yaml";
  // A mapping from the start: the key chain below must write into this very node.
  YAML::Node root(YAML::NodeType::Map);
  try {
    if (fs::exists(config)) root = YAML::LoadFile(config.string());
  } catch (const YAML::Exception& error) {
    return refuse(fmt::format("config.yaml is not valid YAML: {}", error.what()));
  }
  // Walk "a.b.c" down the mappings, creating them as needed.
  const std::string key = call.word(2);
  const auto parts = morvane::split(key, '.');
  // operator[] on a non-const node returns a child that refers into root, so the assignment below
  // lands in root. "kest.backend" gives the chain {root, root["kest"]} and sets
  // root["kest"]["backend"]. A key without a dot skips the loop.
  std::vector<YAML::Node> chain{root};
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    chain.push_back(chain.back()[std::string(parts[i])]);
  }
  // VALUE is parsed as YAML, so "true" becomes a boolean, "60" a number and "[a, b]" a list.
  chain.back()[std::string(parts.back())] = YAML::Load(call.word(3));
  fs::create_directories(config.parent_path());
  // The whole file is rewritten from the node tree, so comments in the old file do not survive.
  std::ofstream(config) << YAML::Dump(root) << "\n";
  json warnings = json::array();
  if (running_server(*dir)) warnings.push_back("restart Morvane for the change to take effect");
  return succeed({{"key", key}, {"warnings", warnings}});
}

int list(const Invocation&) {
  json instances = json::array();
  std::error_code ec;
  // The error_code form means a missing instances folder gives an empty list instead of throwing.
  for (const auto& entry : fs::directory_iterator(morvane::home_dir() / "instances", ec)) {
    if (!entry.is_directory()) continue;
    const fs::path dir = entry.path();
    auto record = morvane::read_deployment_file(dir);
    // A folder whose record cannot be read is not listed.
    if (!record) continue;
    // An instance counts as running only if its process is tracked and the health probe answers on
    // its port.
    const bool running = running_server(dir) && morvane::probe_health(record->port);
    instances.push_back({{"name", dir.filename().string()},
                         {"dir", dir.string()},
                         {"driver", "native"},
                         {"port", record->port},
                         {"version", record->core_version},
                         {"status", running ? "running" : "stopped"}});
  }
  return succeed({{"instances", instances}});
}

}  // namespace

int act_out(const Invocation& call) {
  const std::string command = call.word(0);
  if (command == "version") return succeed({{"version", kMvctlVersion}});
  if (command == "list") return list(call);
  if (command == "install") return install(call);
  if (command == "start") return start(call);
  if (command == "stop") return stop(call);
  if (command == "restart") return restart(call);
  if (command == "upgrade") return upgrade(call);
  if (command == "migrate") return migrate(call);
  if (command == "autostart") return autostart(call);
  if (command == "sysconfig") return sysconfig(call);
  // Unknown commands exit with 2, the same code as the usage refusals.
  return refuse(fmt::format("unknown command: {}", command), 2);
}

}  // namespace standin
