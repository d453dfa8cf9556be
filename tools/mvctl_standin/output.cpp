#include "output.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

namespace standin {

namespace {

void print_envelope(bool ok, const nlohmann::json& data, const nlohmann::json& error) {
  const nlohmann::json envelope = {{"ok", ok}, {"data", data}, {"error", error}};
  std::fputs(
      (envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n").c_str(),
      stdout);
  std::fflush(stdout);
}

}  // namespace

int succeed(const nlohmann::json& data) {
  print_envelope(true, data, nullptr);
  return 0;
}

int refuse(const std::string& message, int code, const nlohmann::json& data) {
  print_envelope(false, data, {{"message", message}});
  return code;
}

void progress(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// A test that watches each step land holds the steps back: while the folder named by
// MVCTL_STANDIN_STEP_GATE exists, each step waits for a file "next" in it and takes it away.
void wait_for_step_gate() {
  const char* gate = std::getenv("MVCTL_STANDIN_STEP_GATE");
  if (gate == nullptr || *gate == '\0') return;
  const std::filesystem::path next = std::filesystem::path(gate) / "next";
  std::error_code error;
  while (std::filesystem::is_directory(gate, error)) {
    if (std::filesystem::remove(next, error)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void step_done(const std::string& name, double seconds) {
  wait_for_step_gate();
  progress(fmt::format("\u2713 {:<28} {:.1f}s", name, seconds));
}

void pause_step() {
  int ms = 40;
  if (const char* value = std::getenv("MVCTL_STANDIN_STEP_MS")) ms = std::atoi(value);
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace standin
