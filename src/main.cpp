// The launcher's entry: run() assembles the shell and never returns.

#include "app/run.h"
#include "commands/dispatcher.h"
#include "shell/gtk_shell.h"

int main() { morvane::run(morvane::make_gtk_shell, morvane::dispatch_command); }
