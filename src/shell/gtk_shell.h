#pragma once
// The GTK 3 + WebKitGTK 4.1 shell. This header needs no GTK include: main() hands the
// factory to run().

#include <memory>

#include "app/shell.h"
#include "config/app_config.h"

namespace morvane {

// The shell whose main window shows the embedded page.
std::unique_ptr<ShellBuilder> make_gtk_shell();
// The shell whose main window shows `page` and whose bridge answers only its origin.
std::unique_ptr<ShellBuilder> make_gtk_shell_with_page(const PageSource& page);

}  // namespace morvane
