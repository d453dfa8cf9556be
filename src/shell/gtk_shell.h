#pragma once
// The GTK 3 + WebKitGTK 4.1 shell. This header needs no GTK include: main() hands the
// factory to run().

#include <memory>

#include "app/shell.h"

namespace morvane {

std::unique_ptr<ShellBuilder> make_gtk_shell();

}  // namespace morvane
