// A desktop panel for end-to-end tests: owns the StatusNotifierWatcher name on the session
// bus, accepts the tray icons that register with it and clicks them on command, as a user
// would through the panel.
//
// Prints "ready" once the name is owned and "registered" when an icon registers. Then reads
// commands from standard input, one per line, each answered with one line:
//   activate        a left click on the icon                    -> ok | error TEXT
//   labels          the menu's item texts ("---" separators)    -> labels A|B|...
//   click TEXT      clicks the menu item with that text         -> ok | error TEXT

#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "menu_layout.h"

namespace {

// Introspection data for the watcher a panel owns. The getter in main serves the three read-only
// properties.
constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  </interface>
</node>)xml";

// State shared by the D-Bus handlers and the stdin handler through their user-data pointer.
// item_name stays empty until an icon registers.
struct Host {
  GDBusConnection* bus = nullptr;
  GMainLoop* loop = nullptr;
  std::string item_name;  // bus name of the registered icon
  // The path used when an item registers with only a bus name. It is replaced when registration
  // passes a path.
  std::string item_path = "/StatusNotifierItem";
};

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Flushing makes the test reading the pipe see each line at once, not when the buffer fills.
  std::fflush(stdout);
}

// A blocking call with a 5 s timeout. On failure it fills error and returns null; a non-null reply
// is the caller's to unref.
GVariant* call(Host& host, const std::string& dest, const std::string& path, const char* iface,
               const char* method, GVariant* args, std::string& error) {
  GError* failure = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(host.bus, dest.c_str(), path.c_str(), iface, method, args,
                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
  if (reply == nullptr) {
    error = failure->message;
    g_error_free(failure);
  }
  return reply;
}

// The icon's menu: (label, id) of the top-level items.
std::vector<std::pair<std::string, int>> menu(Host& host, std::string& menu_path,
                                              std::string& error) {
  std::vector<std::pair<std::string, int>> out;
  // The item's Menu property holds the object path of its dbusmenu. That path is read first, and
  // the layout is then fetched from it.
  GVariant* reply = call(host, host.item_name, host.item_path, "org.freedesktop.DBus.Properties",
                         "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"), error);
  if (reply == nullptr) return out;
  GVariant* value;
  g_variant_get(reply, "(v)", &value);
  // g_variant_get_string also accepts object-path variants, which is what Menu holds.
  menu_path = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  g_variant_unref(reply);

  reply = call(host, host.item_name, menu_path, "com.canonical.dbusmenu", "GetLayout",
               morvane::testing::whole_menu_layout_request(), error);
  // Either failure leaves error non-empty, and command checks error rather than the empty list.
  if (reply == nullptr) return out;
  out = morvane::testing::menu_items(reply);
  g_variant_unref(reply);
  return out;
}

// Labels as the menu shows them: "__" is one "_" there.
std::string unescape(const std::string& label) {
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    // For example, "Stop__now" becomes "Stop_now", while a lone "_" is kept.
    if (label[i] == '_' && i + 1 < label.size() && label[i + 1] == '_') ++i;
    out += label[i];
  }
  return out;
}

void command(Host& host, const std::string& line) {
  std::string error;
  // Every command, activate included, needs a registered icon.
  if (host.item_name.empty()) return say("error no icon has registered");
  if (line == "activate") {
    GVariant* reply = call(host, host.item_name, host.item_path, "org.kde.StatusNotifierItem",
                           "Activate", g_variant_new("(ii)", 0, 0), error);
    if (reply == nullptr) return say("error " + error);
    g_variant_unref(reply);
    return say("ok");
  }
  // labels and click both fetch the menu again each time, so a replaced menu is seen.
  std::string menu_path;
  auto items = menu(host, menu_path, error);
  if (!error.empty()) return say("error " + error);
  if (line == "labels") {
    std::string joined;
    // For example, items Open, a separator and Quit give "labels Open|---|Quit".
    for (const auto& [label, id] : items) joined += (joined.empty() ? "" : "|") + unescape(label);
    return say("labels " + joined);
  }
  if (line.rfind("click ", 0) == 0) {
    // The text after "click " is compared whole with the unescaped labels, and the first match is
    // clicked.
    const std::string wanted = line.substr(6);
    for (const auto& [label, id] : items) {
      if (unescape(label) != wanted) continue;
      GVariant* reply =
          call(host, host.item_name, menu_path, "com.canonical.dbusmenu", "Event",
               g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), error);
      if (reply == nullptr) return say("error " + error);
      g_variant_unref(reply);
      return say("ok");
    }
    return say("error no item " + wanted);
  }
  say("error unknown command");
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  gchar* text = nullptr;
  gsize length = 0;
  auto* host = static_cast<Host*>(data);
  // Any status other than normal ends the main loop and so the process. That includes end of file
  // when the test closes stdin.
  if (g_io_channel_read_line(channel, &text, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(host->loop);  // the test has gone
    return G_SOURCE_REMOVE;
  }
  std::string line(text, length);
  g_free(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  command(*host, line);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  GError* error = nullptr;
  Host host;
  host.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (host.bus == nullptr) {
    say(std::string("error ") + error->message);
    return 1;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  static const GDBusInterfaceVTable vtable{
      +[](GDBusConnection*, const char* sender, const char*, const char*, const char*,
          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* me = static_cast<Host*>(data);
        const char* service;
        g_variant_get(parameters, "(&s)", &service);
        // A service that starts with "/" is an object path on the caller's own connection, so the
        // sender's unique name is used. Otherwise the service is the item's bus name, and the
        // default path stays.
        if (service[0] == '/') {
          me->item_name = sender;
          me->item_path = service;
        } else {
          me->item_name = service;
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
        say("registered");
      },
      +[](GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
          gpointer) -> GVariant* {
        if (std::string(property) == "IsStatusNotifierHostRegistered") {
          return g_variant_new_boolean(TRUE);
        }
        if (std::string(property) == "ProtocolVersion") return g_variant_new_int32(0);
        return g_variant_new_strv(nullptr, 0);
      },
      nullptr,
      {}};
  g_dbus_connection_register_object(host.bus, "/StatusNotifierWatcher", node->interfaces[0],
                                    &vtable, &host, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  // Only reply 1, primary owner, counts. A failed call leaves result at 0 and is reported the same
  // way, so "ready" means the name is owned.
  GVariant* owned = g_dbus_connection_call_sync(
      host.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u /* no queue */),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  guint32 result = 0;
  if (owned != nullptr) {
    g_variant_get(owned, "(u)", &result);
    g_variant_unref(owned);
  }
  if (result != 1) {
    say("error the watcher name is taken");
    return 1;
  }
  say("ready");

  host.loop = g_main_loop_new(nullptr, FALSE);
  // fd 0 is stdin. Watching HUP as well as IN lets a closed pipe reach on_input and end the loop.
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &host);
  g_main_loop_run(host.loop);
  return 0;
}
