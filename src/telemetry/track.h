#pragma once
// The single entry point of usage telemetry.

#include "telemetry/telemetry_event.h"

namespace morvane {

class App;

// While telemetry is enabled, builds the event's document on the calling thread and posts
// it from a new detached thread; otherwise drops the event having read nothing further.
// Never reports a failure and never waits for the network.
void track(App& app, TelemetryEvent event);

}  // namespace morvane
