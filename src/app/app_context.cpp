/*
 * Builds the context from the icon bytes compiled into the launcher.
 */
#include "app/app_context.h"

namespace morvane {

AppContext generate_context() { return AppContext{window_icon_png()}; }

}  // namespace morvane
