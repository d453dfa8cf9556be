/*
 * Polling helpers: gone reads /proc/<pid>/stat, and wait_for_pid retries reading a pid file
 * through eventually.
 */
#include "process_watch.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/files.h"

namespace morvane::testing {

bool gone(int pid) {
  auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // No stat file means the process was reaped; Z after the name's closing parenthesis is the
  // zombie state.
  return !stat || stat->find(") Z ") != std::string::npos;
}

bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::optional<int> wait_for_pid(const std::filesystem::path& file) {
  std::optional<int> pid;
  eventually([&] {
    auto text = read_file(file);
    if (text && !text->empty()) pid = std::stoi(*text);
    return pid.has_value();
  });
  return pid;
}

}  // namespace morvane::testing
