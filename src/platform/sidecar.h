#pragma once
// The sidecar-process service: runs a companion program (mvctl) and delivers its output
// as a channel of events: standard-output pieces, standard-error pieces, error texts,
// then the termination. No GTK.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.h"

namespace morvane {

class ChildProcess;

struct SidecarEvent {
  enum class Kind { Stdout, Stderr, Error, Terminated };
  Kind kind;
  std::string data;              // bytes of a piece, or an error text
  std::optional<int> exit_code;  // for Terminated
};

struct SidecarCommand {
  std::filesystem::path program;
  std::vector<std::string> args;  // bytes, passed as they are
  // Laid over the launcher's own environment, in order; a later pair replaces an earlier one
  // (names compared without regard to ASCII case, see platform/child_process.h).
  std::vector<std::pair<std::string, std::string>> env;
};

class SidecarChild {
 public:
  virtual ~SidecarChild() = default;
  virtual int pid() const = 0;
  // The child's handle, for killing its process tree safely; none from services that start
  // no real process.
  virtual std::shared_ptr<ChildProcess> process() const { return nullptr; }
  // Blocks for the next event; nothing once the channel has closed (after Terminated).
  virtual std::optional<SidecarEvent> next() = 0;
};

class SidecarService {
 public:
  virtual ~SidecarService() = default;
  // The packaged companion program of that name, beside the launcher's executable.
  virtual Result<std::filesystem::path> resolve(const std::string& name) = 0;
  virtual Result<std::unique_ptr<SidecarChild>> spawn(const SidecarCommand& command) = 0;
};

}  // namespace morvane
