/*
 * Waiting helpers for the shell tests. pump_until spins the default GLib main context until a
 * condition holds or a deadline passes. call_and_pump builds on it, so objects this process
 * exports can answer while a D-Bus call is pending. child_processes reads the kernel's per-thread
 * children lists under /proc. PrivateBus wraps a GTestDBus daemon that is up for the object's
 * lifetime.
 */
#include "main_loop_helpers.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace morvane::testing {

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The iteration does not block. When nothing was dispatched, a 2 ms sleep stops the loop from
    // spinning at full CPU while done and the deadline are still checked often.
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

std::vector<int> child_processes(const std::string& prefix) {
  std::vector<int> children;
  std::error_code ec;
  // Each thread lists the children it started.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream list(task.path() / "children");
    for (int pid; list >> pid;) {
      std::string name;
      // A child that has already exited gives an empty name, which matches only an empty prefix.
      std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
      if (name.rfind(prefix, 0) == 0) children.push_back(pid);
    }
  }
  return children;
}

PrivateBus::PrivateBus() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) {
  // Bringing the bus up clears DISPLAY (against X11 autolaunch); this process's display
  // is its own Xvfb, which child processes such as WebKit's need too.
  const char* display = g_getenv("DISPLAY");
  // The value is copied, because the pointer from g_getenv may not survive the environment change.
  std::string kept = display != nullptr ? display : "";
  g_test_dbus_up(bus_);
  // DISPLAY is restored only when it was set; if it was unset, it stays unset.
  if (!kept.empty()) g_setenv("DISPLAY", kept.c_str(), TRUE);
}

PrivateBus::~PrivateBus() {
  g_test_dbus_down(bus_);
  g_object_unref(bus_);
}

std::string PrivateBus::address() const { return g_test_dbus_get_bus_address(bus_); }

GDBusConnection* PrivateBus::connect_peer() {
  // These flags make a separate bus client with its own unique name, apart from the process's
  // shared session connection. It returns null on failure, and the caller owns the result.
  return g_dbus_connection_new_for_address_sync(
      address().c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
}

GVariant* call_and_pump(GDBusConnection* connection, const char* destination, const char* path,
                        const char* interface, const char* method, GVariant* parameters,
                        std::string* error) {
  struct Outcome {
    bool done = false;
    GVariant* reply = nullptr;
    std::string error;
  } outcome;
  // Uses a 60 s timeout. The callback stores either the reply or the error message and then marks
  // the call done.
  g_dbus_connection_call(
      connection, destination, path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
      60000, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* failure = nullptr;
        out->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure);
        if (failure != nullptr) {
          out->error = failure->message;
          g_error_free(failure);
        }
        out->done = true;
      },
      &outcome);
  // The wait's result is not checked. If it runs out, the reply returned is null and the error
  // text is empty.
  pump_until([&] { return outcome.done; });
  if (error != nullptr) *error = outcome.error;
  return outcome.reply;
}

}  // namespace morvane::testing
