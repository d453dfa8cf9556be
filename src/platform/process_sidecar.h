#pragma once
// The sidecar-process service on Linux: runs the packaged companion program from beside the
// launcher's executable, in a process group of its own, and delivers its output as events.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "platform/sidecar.h"

namespace morvane {

class ProcessSidecarService : public SidecarService {
 public:
  // Starts the detached thread that reads a child's output; throws when the system has no
  // thread to give, as std::thread does.
  using ThreadStarter = std::function<void(std::function<void()>)>;

  // Programs are looked up in program_dir when given (tests), else beside the executable.
  // `start_thread` is replaced only by tests.
  explicit ProcessSidecarService(std::optional<std::filesystem::path> program_dir = std::nullopt,
                                 ThreadStarter start_thread = start_detached_thread);

  static void start_detached_thread(std::function<void()> body);

  // The file of that name in the directory of /proc/self/exe, or in its parent when that
  // directory is named "deps". The file need not exist: starting it then fails.
  Result<std::filesystem::path> resolve(const std::string& name) override;

  // Standard input is a pipe that is never written; standard output and error are read by a
  // thread of the service and cut into pieces (platform/output_splitter.h). Events come in the
  // order the pieces arrive, then read errors, then the termination after all output; then the
  // channel closes. When the reading thread cannot be started, the child is killed and
  // reaped, and the spawn fails.
  Result<std::unique_ptr<SidecarChild>> spawn(const SidecarCommand& command) override;

 private:
  std::optional<std::filesystem::path> program_dir_;
  ThreadStarter start_thread_;
};

}  // namespace morvane
