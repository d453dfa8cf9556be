#pragma once
// The webview application shell as `run` assembles it: a builder that takes the
// launcher's services and handlers, and the built application that owns the main thread.
// The GTK/WebKitGTK implementation is src/shell; nothing here includes GTK.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_context.h"
#include "commands/dispatcher.h"
#include "platform/opener.h"
#include "platform/sidecar.h"

namespace morvane {

struct WindowEvent {
  enum class Kind { CloseRequested, Destroyed, Focused, Unfocused };
  Kind kind;
  // CloseRequested: a handler sets this to keep the window.
  bool prevent_close = false;
};

struct RunEvent {
  enum class Kind { Ready, ExitRequested, Exit };
  Kind kind;
  // ExitRequested: the requested code; none when the shell asks by itself because the
  // last window has gone. Exit: the code the process ends with.
  std::optional<int> exit_code;
  // ExitRequested: a handler sets this to keep running.
  bool prevent_exit = false;
};

// Handles one IPC command request by name (the dispatcher's signature).
using CommandHandler =
    std::function<bool(App&, const std::string& name, const IpcPayload&, IpcReply)>;
using SetupStep = std::function<Result<void>(App&)>;
using WindowEventHandler = std::function<void(App&, const std::string& label, WindowEvent&)>;
using RunEventHandler = std::function<void(App&, RunEvent&)>;
using SecondInstanceHandler =
    std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

// The built application.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual App& app() = 0;
  // Runs the event loop on the calling (main) thread; it ends the process.
  [[noreturn]] virtual void run(RunEventHandler on_run_event) = 0;
};

// The application builder. Its defaults include the per-run IPC invoke key.
class ShellBuilder {
 public:
  virtual ~ShellBuilder() = default;
  virtual void single_instance(SecondInstanceHandler on_second_instance) = 0;
  virtual void sidecar(std::unique_ptr<SidecarService> service) = 0;
  virtual void opener(std::unique_ptr<Opener> service) = 0;
  virtual void manage(std::unique_ptr<AppState> state) = 0;
  virtual void invoke_handler(CommandHandler handler) = 0;
  virtual void setup(SetupStep step) = 0;
  virtual void on_window_event(WindowEventHandler handler) = 0;
  // Builds the application with its configured window. A later launch of the launcher
  // hands over to the running one here and ends the process with status 0.
  virtual Result<std::unique_ptr<Shell>> build(AppContext context) = 0;
};

using ShellFactory = std::function<std::unique_ptr<ShellBuilder>()>;

}  // namespace morvane
