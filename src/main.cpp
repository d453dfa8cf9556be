// The launcher's entry: run() assembles the shell and never returns.

#include "app/run.h"
#include "commands/dispatcher.h"
#include "config/app_config.h"
#include "shell/gtk_shell.h"

namespace {

// The page of the main window is chosen here, when the launcher is compiled: only a build
// made with the CMake option MORVANE_DEV_PAGE shows (and answers) the development server.
#ifdef MORVANE_DEV_PAGE
constexpr morvane::PageSource kMainPage = morvane::kDevServerPage;
#else
constexpr morvane::PageSource kMainPage = morvane::kEmbeddedPage;
#endif

}  // namespace

int main() {
  morvane::run([] { return morvane::make_gtk_shell_with_page(kMainPage); },
               morvane::dispatch_command);
}
