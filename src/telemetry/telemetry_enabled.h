#pragma once
// Whether usage events are built and sent at all.

namespace morvane {

class App;

// False when MORVANE_TELEMETRY says "0", "no", "off" or "false" (blanks around it and
// letter case ignored), without reading the file; else the negation of the stored flag.
bool telemetry_enabled(App& app);

}  // namespace morvane
