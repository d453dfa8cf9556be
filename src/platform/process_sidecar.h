#pragma once
// The sidecar-process service on Linux: runs the packaged companion program from beside the
// launcher's executable, in a process group of its own, and delivers its output as events.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "platform/sidecar.h"

namespace morvane {

class ProcessSidecarService : public SidecarService {
 public:
  // Programs are looked up in program_dir when given (tests), else beside the executable.
  explicit ProcessSidecarService(std::optional<std::filesystem::path> program_dir = std::nullopt);

  // The file of that name in the directory of /proc/self/exe, or in its parent when that
  // directory is named "deps". The file need not exist: starting it then fails.
  Result<std::filesystem::path> resolve(const std::string& name) override;

  // Standard input is a pipe that is never written; standard output and error are read by a
  // thread of the service and cut into pieces (platform/output_splitter.h). Events come in the
  // order the pieces arrive, then read errors, then the termination after all output; then the
  // channel closes.
  Result<std::unique_ptr<SidecarChild>> spawn(const SidecarCommand& command) override;

 private:
  std::optional<std::filesystem::path> program_dir_;
};

}  // namespace morvane
