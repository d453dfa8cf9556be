#include "app/setup.h"

namespace morvane {

// The tray icon with its menu, the auto-start of an installed server and the launch
// report are added here as they are built.
Result<void> setup_app(App&) { return {}; }

}  // namespace morvane
