#pragma once
// What the stand-in says: the JSON envelope on standard output, progress on standard error.

#include <string>

#include <nlohmann/json.hpp>

namespace standin {

// Prints {"ok": true, "data": data, "error": null} and returns exit code 0.
int succeed(const nlohmann::json& data);
// Prints {"ok": false, "data": data, "error": {"message": message}} and returns `code`.
int refuse(const std::string& message, int code = 1, const nlohmann::json& data = nullptr);
// One progress line on standard error, flushed at once.
void progress(const std::string& line);
// A finished step: "✓ <name>   <seconds>s", once MVCTL_STANDIN_STEP_GATE lets it go.
void step_done(const std::string& name, double seconds);
// Pauses between acted steps (MVCTL_STANDIN_STEP_MS, 40 by default) so progress streams.
void pause_step();

}  // namespace standin
