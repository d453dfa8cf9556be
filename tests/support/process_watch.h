#pragma once
// Watching the processes a test has others start: the stand-in's children announce
// themselves through pid files, and a killed one may linger as a zombie.

#include <filesystem>
#include <functional>
#include <optional>

namespace morvane::testing {

// True when the process has ended: it is gone, or a zombie waiting for whoever adopted it.
bool gone(int pid);

// Asks `condition` every 20 ms for up to 10 seconds; whether it came true.
bool eventually(const std::function<bool()>& condition);

// The process id written to the file, once it is there.
std::optional<int> wait_for_pid(const std::filesystem::path& file);

}  // namespace morvane::testing
