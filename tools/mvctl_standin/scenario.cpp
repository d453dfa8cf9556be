/*
 * Scripted behaviour for tests: load_scenario reads a JSON file named by MVCTL_STANDIN_SCENARIO,
 * find_call picks the first scripted call whose "match" is a prefix of the arguments, and
 * play_call replays its steps to stdout and stderr before returning an exit code or dying by a
 * signal. Steps may spawn children that re-execute this binary in "__child" mode, where
 * run_child_mode records its pid and sleeps.
 */
#include "scenario.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/child_process.h"
#include "platform/files.h"

namespace standin {
namespace {

void sleep_ms(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Takes two hex digits per byte, so an odd trailing digit is dropped: "abc" yields one byte from
// "ab".
std::string unhex(const std::string& text) {
  std::string out;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Flushes after every write so output from separate steps reaches readers at the moment each step
// runs, delays included.
void write_all(FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

// The child is this binary in "__child" mode, sleeping 60000 ms unless "sleep_ms" says otherwise;
// "keep_pipes" lets it inherit stdout and stderr, so readers of those pipes stay open until it
// ends.
void start_child(const nlohmann::json& child) {
  morvane::SpawnOptions options;
  options.program = "/proc/self/exe";
  options.args = {"__child", "--sleep-ms", std::to_string(child.value("sleep_ms", 60000))};
  if (child.contains("pid_file")) {
    options.args.push_back("--pid-file");
    options.args.push_back(child["pid_file"].get<std::string>());
  }
  options.env = morvane::current_environment();
  const bool keep = child.value("keep_pipes", false);
  options.out = options.err = keep ? morvane::StdioKind::Inherit : morvane::StdioKind::Null;
  options.own_process_group = child.value("leave_group", false);
  auto spawned = morvane::spawn_process(options);
  if (!spawned) std::fprintf(stderr, "stand-in: child failed: %s\n", spawned.error().c_str());
  // Not waited for: the child outlives this call as a real one would.
}

}  // namespace

Scenario load_scenario() {
  Scenario scenario;
  if (const char* log = std::getenv("MVCTL_STANDIN_LOG")) scenario.log_path = log;
  const char* path = std::getenv("MVCTL_STANDIN_SCENARIO");
  if (path == nullptr || *path == '\0') return scenario;
  nlohmann::json document;
  try {
    // A missing file gives empty text, which the parser rejects, so it also ends with code 97.
    document = nlohmann::json::parse(morvane::read_file(path).value_or(""));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stand-in: cannot read scenario %s: %s\n", path, error.what());
    std::exit(97);
  }
  // A "log" in the file overrides MVCTL_STANDIN_LOG.
  if (document.contains("log")) scenario.log_path = document["log"].get<std::string>();
  if (document.contains("log_env")) {
    scenario.log_env = document["log_env"].get<std::vector<std::string>>();
  }
  if (document.contains("calls")) scenario.calls = document["calls"];
  return scenario;
}

// Calls are tried in file order and the first fit wins; a missing or empty "match" fits every
// call, so it belongs last. The size check keeps std::equal inside the arguments: ["start"] fits
// ["start", "--port", "8080"].
std::optional<nlohmann::json> find_call(const Scenario& scenario, const Invocation& call) {
  for (const auto& script : scenario.calls) {
    const auto match = script.value("match", std::vector<std::string>{});
    if (match.size() > call.args.size()) continue;
    if (std::equal(match.begin(), match.end(), call.args.begin())) return script;
  }
  return std::nullopt;
}

int play_call(const nlohmann::json& script) {
  // Within one step the order is fixed: delay, text outputs, fill, sleep, then child.
  for (const auto& step : script.value("steps", nlohmann::json::array())) {
    sleep_ms(step.value("delay_ms", 0));
    if (step.contains("stdout")) write_all(stdout, step["stdout"].get<std::string>());
    if (step.contains("stderr")) write_all(stderr, step["stderr"].get<std::string>());
    if (step.contains("stdout_hex")) write_all(stdout, unhex(step["stdout_hex"]));
    if (step.contains("stderr_hex")) write_all(stderr, unhex(step["stderr_hex"]));
    if (step.contains("stdout_fill")) {
      write_all(stdout, std::string(step["stdout_fill"].get<size_t>(), 'x'));
    }
    if (step.contains("sleep_ms")) sleep_ms(step["sleep_ms"].get<int64_t>());
    if (step.contains("child")) start_child(step["child"]);
  }
  if (script.contains("signal")) {
    // Buffered output is flushed first, or the signal would lose it.
    std::fflush(nullptr);
    // Restores the default action so a handler or an ignored signal cannot keep the process alive;
    // a signal whose default does not end it falls through to the exit code.
    signal(script["signal"].get<int>(), SIG_DFL);
    raise(script["signal"].get<int>());
  }
  return script.value("exit", 0);
}

int run_child_mode(const Invocation& call) {
  if (auto pid_file = call.option("--pid-file")) {
    (void)morvane::write_atomic(*pid_file, std::to_string(getpid()) + "\n");
  }
  sleep_ms(std::atoll(call.option("--sleep-ms").value_or("60000").c_str()));
  return 0;
}

}  // namespace standin
