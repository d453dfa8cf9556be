#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "app/main_window.h"
#include "app/run_events.h"
#include "app/setup.h"
#include "platform/end_process.h"
#include "platform/gio_opener.h"
#include "platform/private_dirs.h"
#include "platform/process_sidecar.h"

namespace morvane {
namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
constexpr int kStartupFailureStatus = 101;

// The context is built on a thread of its own with a large stack, as the configuration
// it assembles may be deep; `run` waits for it.
AppContext build_context_on_thread() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  AppContext context;
  pthread_t thread;
  int error = pthread_create(
      &thread, &attributes,
      +[](void* out) -> void* {
        pthread_setname_np(pthread_self(), "context-build");
        // An exception must not leave this C entry point.
        try {
          *static_cast<AppContext*>(out) = generate_context();
        } catch (...) {
          fail_startup("failed to create the generated application context");
        }
        return nullptr;
      },
      &context);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    fail_startup(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(error)));
  }
  pthread_join(thread, nullptr);
  return context;
}

}  // namespace

void fail_startup(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  end_process_now(kStartupFailureStatus);
}

void run(const ShellFactory& make_shell, CommandHandler commands) {
  // Also folders that an earlier run left open to other users.
  make_app_dirs_private();
  std::unique_ptr<ShellBuilder> builder = make_shell();
  builder->single_instance(on_second_instance);
  builder->sidecar(std::make_unique<ProcessSidecarService>());
  builder->opener(std::make_unique<GioOpener>());
  builder->manage(std::make_unique<AppState>());
  builder->invoke_handler(std::move(commands));
  builder->setup(setup_app);
  builder->on_window_event(on_window_event);
  AppContext context = build_context_on_thread();
  auto shell = builder->build(context);
  if (!shell) fail_startup(fmt::format("error while building Morvane Desktop: {}", shell.error()));
  (*shell)->run(on_run_event);
  std::abort();  // not reached: the event loop ends the process
}

}  // namespace morvane
