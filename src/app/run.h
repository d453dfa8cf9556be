#pragma once
// Start-up: assembles the shell and hands the main thread to its event loop.

#include <string>

#include "app/shell.h"

namespace morvane {

// Builds the application with the shell that `make_shell` makes and the IPC command
// handler `commands`, then runs it. Never returns: the event loop ends the process. A
// start-up failure prints its text on standard error and ends the process with 101.
[[noreturn]] void run(const ShellFactory& make_shell, CommandHandler commands);

// How start-up fails, in `run` and in the shell's setup step: `text` on standard error,
// then the process ends with 101.
[[noreturn]] void fail_startup(const std::string& text);

}  // namespace morvane
