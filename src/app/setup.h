#pragma once
// The setup step: runs once on the main thread when the event loop is ready. An error
// is fatal to the launcher.

#include "app/app.h"
#include "util/result.h"

namespace morvane {

Result<void> setup_app(App& app);

}  // namespace morvane
