#pragma once
// Helpers for shell tests that wait on the GTK main context and talk D-Bus.

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace morvane::testing {

// Iterates the default main context until `done` holds or the time is up. The limit only
// ends a wait whose condition never comes: on a loaded machine WebKit's helper processes
// alone can take many seconds to start, so it is generous.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(90));

// The process ids of this process's children whose name starts with `prefix`.
std::vector<int> child_processes(const std::string& prefix);

// A session bus of this test alone (a private dbus-daemon); DBUS_SESSION_BUS_ADDRESS
// points at it while the object lives.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  std::string address() const;
  // A further connection to the bus, as another program on the desktop would have.
  GDBusConnection* connect_peer();

 private:
  GTestDBus* bus_;
};

// A method call that keeps the main context running while it waits, so objects this
// process exports can answer. Null on error, with the text in `error`.
GVariant* call_and_pump(GDBusConnection* connection, const char* destination, const char* path,
                        const char* interface, const char* method, GVariant* parameters,
                        std::string* error = nullptr);

}  // namespace morvane::testing
