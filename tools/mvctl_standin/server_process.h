#pragma once
// The stand-in's local server: a detached process of its own (the stand-in re-executed with
// "__serve"), found again through a pid file in the instance directory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "invocation.h"

namespace standin {

// The pid of the instance's running stand-in server, if any.
std::optional<int> running_server(const std::filesystem::path& dir);

// MVCTL_STANDIN_SLOW_START_MS: how long after its launch the server starts answering its
// health endpoint (0, the default: at once).
int slow_start_delay_ms();

// Starts the server detached (own session, output to logs/morvane.log) and waits until its
// health endpoint answers, or with a slow start until it listens. Returns an error text on
// failure.
std::optional<std::string> launch_server(const std::filesystem::path& dir, uint16_t port);

// Ends the instance's server, if it runs.
void stop_server(const std::filesystem::path& dir);

// The "__serve --dir D --port P" mode.
int run_server_mode(const Invocation& call);

}  // namespace standin
