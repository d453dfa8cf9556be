/*
 * Tests TrayService and StatusIconTray on a private session bus where a peer connection plays the
 * desktop panel. The peer exports a stub StatusNotifierWatcher that records registrations, takes
 * or releases the watcher name, and calls the item's and menu's D-Bus methods as a panel would.
 * Recorder collects what the tray reports back through the description's handlers.
 * StatusNotifierTrayTest registers the stub in SetUp and takes the name there unless a subclass
 * constructor has cleared start_with_watcher_; LateWatcherTest does that to start without a panel.
 * The last two tests cover the GTK status-icon fallback and an unreachable session bus.
 */
#include "shell/tray_service.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "main_loop_helpers.h"
#include "probes/menu_layout.h"
#include "scoped_env.h"
#include "shell/status_icon_tray.h"

namespace morvane {
namespace {

using testing::call_and_pump;
using testing::menu_items;
using testing::PrivateBus;
using testing::pump_until;
using testing::whole_menu_layout_request;

// The stub declares only the registration method, and none of the watcher's properties.
constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>)xml";

// What the desktop's panel sees of our tray, and what the tray told the launcher.
struct Recorder {
  std::vector<std::string> registrations;
  std::vector<TrayIconEvent> icon_events;
  std::vector<std::string> menu_clicks;
};

// The entry with empty id and text and true in the third field comes out as the separator ("---")
// in the exported layout. The third entry's label holds an underscore.
TrayMenu sample_menu(const std::string& panel_text = "Open control panel") {
  return {{"panel", panel_text, false},
          {"", "", true},
          {"stop", "Stop_now", false},
          {"quit", "Quit", false}};
}

// The handlers capture the recorder by reference, so it must outlive any tray that calls them.
TrayIconDesc sample_spec(Recorder& recorder) {
  TrayIconDesc desc;
  desc.id = "main";
  desc.tooltip = "Morvane";
  desc.menu = sample_menu();
  desc.on_menu = [&recorder](const std::string& id) { recorder.menu_clicks.push_back(id); };
  desc.on_icon = [&recorder](const TrayIconEvent& e) { recorder.icon_events.push_back(e); };
  return desc;
}

GdkPixbuf* sample_icon() {
  // A 32×32 RGB pixbuf with alpha and 8 bits per channel. The fill value is RGBA, so the exported
  // ARGB bytes checked later are ff 33 66 cc.
  GdkPixbuf* icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 32, 32);
  gdk_pixbuf_fill(icon, 0x3366ccff);
  return icon;
}

// Labels (or "---" for separators) and ids of the exported menu, in order.
std::vector<std::pair<std::string, int>> menu_layout(GDBusConnection* peer, const char* bus_name,
                                                     const char* path) {
  // A failed call gives an empty list, which the callers' polling loops treat as not ready yet.
  GVariant* reply = call_and_pump(peer, bus_name, path, "com.canonical.dbusmenu", "GetLayout",
                                  whole_menu_layout_request());
  if (reply == nullptr) return {};
  auto items = menu_items(reply);
  g_variant_unref(reply);
  return items;
}

class StatusNotifierTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = bus_.connect_peer();
    ASSERT_NE(peer_, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
    // The handler records each service string that is registered. Its data is recorder_, a fixture
    // member that lives as long as peer_ does.
    static const GDBusInterfaceVTable vtable{
        +[](GDBusConnection*, const char*, const char*, const char*, const char*,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
          const char* service;
          g_variant_get(parameters, "(&s)", &service);
          static_cast<Recorder*>(data)->registrations.push_back(service);
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr,
        nullptr,
        {}};
    g_dbus_connection_register_object(peer_, "/StatusNotifierWatcher", node->interfaces[0], &vtable,
                                      &recorder_, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // The flag is read in SetUp, which runs after every constructor, so a subclass constructor can
    // clear it first.
    if (start_with_watcher_) {
      ASSERT_TRUE(watcher_name("RequestName"));
    }
  }
  // peer_ is released here, before the fixture's members, the bus among them, are destroyed.
  void TearDown() override { g_object_unref(peer_); }

  // The peer takes ("RequestName") or gives up ("ReleaseName") the watcher's bus name, as
  // a panel does when it starts or ends.
  bool watcher_name(const char* method) {
    // RequestName with flag 0 takes the name as a panel would, and ReleaseName needs only the
    // name. A failed call returns false.
    GVariant* reply = call_and_pump(peer_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", method,
                                    std::string(method) == "RequestName"
                                        ? g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 0u)
                                        : g_variant_new("(s)", "org.kde.StatusNotifierWatcher"));
    if (reply == nullptr) return false;
    g_variant_unref(reply);
    return true;
  }

  bool start_with_watcher_ = true;
  PrivateBus bus_;
  GDBusConnection* peer_ = nullptr;
  Recorder recorder_;
};

TEST_F(StatusNotifierTrayTest, RegistersWithTheWatcherAndTellsLeftFromRightClicks) {
  GObjectPtr<GdkPixbuf> icon(sample_icon());
  TrayService trays("app.morvane.desktop", icon.get());
  ASSERT_TRUE(trays.create(sample_spec(recorder_)).has_value());
  // A watcher owns the name when create runs, so the item kind is settled at once.
  EXPECT_EQ(trays.kind("main"), TrayService::Kind::StatusNotifierItem);
  // Registration arrives asynchronously, as a bus name of the form checked below.
  ASSERT_TRUE(pump_until([&] { return !recorder_.registrations.empty(); }));
  std::string name = recorder_.registrations.front();
  EXPECT_EQ(name.rfind("org.kde.StatusNotifierItem-", 0), 0u) << name;

  const char* item = "/StatusNotifierItem";
  // Activate, ContextMenu and SecondaryActivate should come out as left, right and middle clicks
  // in that order, each as a single Up click.
  for (const char* method : {"Activate", "ContextMenu", "SecondaryActivate"}) {
    GVariant* reply = call_and_pump(peer_, name.c_str(), item, "org.kde.StatusNotifierItem", method,
                                    g_variant_new("(ii)", 10, 10));
    ASSERT_NE(reply, nullptr) << method;
    g_variant_unref(reply);
  }
  ASSERT_EQ(recorder_.icon_events.size(), 3u);
  EXPECT_EQ(recorder_.icon_events[0].button, MouseButton::Left);
  EXPECT_EQ(recorder_.icon_events[1].button, MouseButton::Right);
  EXPECT_EQ(recorder_.icon_events[2].button, MouseButton::Middle);
  for (const auto& event : recorder_.icon_events) {
    EXPECT_EQ(event.kind, TrayIconEvent::Kind::Click);
    EXPECT_EQ(event.state, ButtonState::Up);
  }
}

TEST_F(StatusNotifierTrayTest, ExportsIconTooltipAndAMenuThatCanBeReplaced) {
  GObjectPtr<GdkPixbuf> icon(sample_icon());
  TrayService trays("app.morvane.desktop", icon.get());
  ASSERT_TRUE(trays.create(sample_spec(recorder_)).has_value());
  ASSERT_TRUE(pump_until([&] { return !recorder_.registrations.empty(); }));
  std::string name = recorder_.registrations.front();
  const char* item = "/StatusNotifierItem";

  // Reads one property through Properties.Get and unwraps the variant. After a failed expectation
  // it returns null.
  auto property = [&](const char* key) {
    GVariant* reply =
        call_and_pump(peer_, name.c_str(), item, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", "org.kde.StatusNotifierItem", key));
    EXPECT_NE(reply, nullptr) << key;
    GVariant* value = nullptr;
    if (reply) {
      g_variant_get(reply, "(v)", &value);
      g_variant_unref(reply);
    }
    return value;
  };
  GVariant* tooltip = property("ToolTip");
  ASSERT_NE(tooltip, nullptr);
  const char* title;
  // Child 2 of the ToolTip value is its title.
  g_variant_get_child(tooltip, 2, "&s", &title);
  EXPECT_STREQ(title, "Morvane");
  g_variant_unref(tooltip);
  GVariant* pixmaps = property("IconPixmap");
  ASSERT_NE(pixmaps, nullptr);
  ASSERT_GT(g_variant_n_children(pixmaps), 0u);
  gint32 width, height;
  GVariant* bytes;
  g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
  // For example, a 32×32 icon gives 4096 bytes, four per pixel.
  EXPECT_EQ(g_variant_n_children(bytes), static_cast<gsize>(width * height * 4));
  // Opaque blue in ARGB: ff 33 66 cc.
  const auto* argb = static_cast<const guint8*>(g_variant_get_data(bytes));
  EXPECT_EQ(argb[0], 0xff);
  EXPECT_EQ(argb[1], 0x33);
  EXPECT_EQ(argb[3], 0xcc);
  g_variant_unref(bytes);
  g_variant_unref(pixmaps);
  GVariant* menu_path_value = property("Menu");
  ASSERT_NE(menu_path_value, nullptr);
  std::string menu_path = g_variant_get_string(menu_path_value, nullptr);
  g_variant_unref(menu_path_value);

  std::vector<std::pair<std::string, int>> layout;
  // Polled, because the menu may be exported after the item registers. Four entries means the
  // whole sample menu is there.
  ASSERT_TRUE(pump_until([&] {
    layout = menu_layout(peer_, name.c_str(), menu_path.c_str());
    return layout.size() == 4;
  }));
  EXPECT_EQ(layout[0].first, "Open control panel");
  EXPECT_EQ(layout[1].first, "---");
  EXPECT_EQ(layout[2].first, "Stop__now");  // an underscore is text, not a mnemonic
  EXPECT_EQ(layout[3].first, "Quit");

  // Clicks the third entry by its numeric id. The handler must receive that entry's id, "stop",
  // not its label.
  GVariant* reply = call_and_pump(
      peer_, name.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", layout[2].second, "clicked", g_variant_new_int32(0), 0u));
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  ASSERT_TRUE(pump_until([&] { return !recorder_.menu_clicks.empty(); }));
  EXPECT_EQ(recorder_.menu_clicks, std::vector<std::string>{"stop"});

  // The replaced menu stays on the same path, and the poll waits for the new first label to appear
  // there.
  ASSERT_TRUE(trays.set_menu("main", sample_menu("控制面板")).has_value());
  ASSERT_TRUE(pump_until([&] {
    layout = menu_layout(peer_, name.c_str(), menu_path.c_str());
    return layout.size() == 4 && layout[0].first == "控制面板";
  }));
  // set_menu fails for an id that no tray was created with.
  EXPECT_FALSE(trays.set_menu("other", sample_menu()).has_value());
  EXPECT_FALSE(trays.create(sample_spec(recorder_)).has_value());  // the id is taken
}

// The handlers run inside GLib callbacks: a fault in one is logged and goes no further
// (it would abort the launcher), and the tray keeps answering.
TEST_F(StatusNotifierTrayTest, AFaultInAHandlerIsLoggedAndTheTrayKeepsWorking) {
  TrayIconDesc desc = sample_spec(recorder_);
  desc.on_menu = [this](const std::string& id) {
    recorder_.menu_clicks.push_back(id);
    throw std::out_of_range("number overflow");
  };
  desc.on_icon = [this](const TrayIconEvent& event) {
    recorder_.icon_events.push_back(event);
    throw std::runtime_error("icon fault");
  };
  // A null icon still lets the item be created.
  TrayService trays("app.morvane.desktop", nullptr);
  ASSERT_TRUE(trays.create(desc).has_value());
  ASSERT_TRUE(pump_until([&] { return !recorder_.registrations.empty(); }));
  const std::string name = recorder_.registrations.front();

  ::testing::internal::CaptureStderr();
  // Two activations: the throw in the first must not stop the second from arriving, so both events
  // are recorded.
  for (int round = 0; round < 2; ++round) {
    GVariant* reply =
        call_and_pump(peer_, name.c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                      "Activate", g_variant_new("(ii)", 10, 10));
    ASSERT_NE(reply, nullptr) << round;
    g_variant_unref(reply);
  }
  GVariant* menu_path_value = nullptr;
  GVariant* reply =
      call_and_pump(peer_, name.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                    "Get", g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"));
  ASSERT_NE(reply, nullptr);
  g_variant_get(reply, "(v)", &menu_path_value);
  g_variant_unref(reply);
  const std::string menu_path = g_variant_get_string(menu_path_value, nullptr);
  g_variant_unref(menu_path_value);
  std::vector<std::pair<std::string, int>> layout;
  ASSERT_TRUE(pump_until([&] {
    layout = menu_layout(peer_, name.c_str(), menu_path.c_str());
    return layout.size() == 4;
  }));
  // Clicks the fourth entry, quit, whose handler throws. The reply must still come back.
  reply = call_and_pump(
      peer_, name.c_str(), menu_path.c_str(), "com.canonical.dbusmenu", "Event",
      g_variant_new("(isvu)", layout[3].second, "clicked", g_variant_new_int32(0), 0u));
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
  ASSERT_TRUE(pump_until([&] { return !recorder_.menu_clicks.empty(); }));
  // Stderr is read only after the click has been seen, so both log lines are in it.
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(recorder_.icon_events.size(), 2u);
  EXPECT_EQ(recorder_.menu_clicks, std::vector<std::string>{"quit"});
  // The logged text ends with the exception's message.
  EXPECT_NE(err.find("the tray icon's click failed: icon fault"), std::string::npos) << err;
  EXPECT_NE(err.find("the tray item quit failed: number overflow"), std::string::npos) << err;
}

class LateWatcherTest : public StatusNotifierTrayTest {
 protected:
  // Set in the constructor, so the base SetUp, which runs later, does not take the watcher name.
  LateWatcherTest() { start_with_watcher_ = false; }
};

TEST_F(LateWatcherTest, TheIconMovesToAWatcherThatComesLaterOrComesBack) {
  GObjectPtr<GdkPixbuf> icon(sample_icon());
  TrayService trays("app.morvane.desktop", icon.get(), std::chrono::milliseconds(100));
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(trays.create(sample_spec(recorder_)).has_value());
  // No watcher at create time, so the service falls back to a StatusIcon.
  EXPECT_EQ(trays.kind("main"), TrayService::Kind::StatusIcon);
  // No panel: nothing shows the icon, and the launcher says so once it has had its chance.
  pump_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(trays.shown());

  // A panel starts: the item registers with its watcher and is shown.
  ASSERT_TRUE(watcher_name("RequestName"));
  // Taking the name later is enough for the item to register and be shown, with no new create
  // call.
  ASSERT_TRUE(pump_until([&] { return trays.shown(); }));
  EXPECT_EQ(trays.kind("main"), TrayService::Kind::StatusNotifierItem);
  EXPECT_EQ(recorder_.registrations.size(), 1u);

  // The panel restarts: the fallback stands in while it is away, and the item registers
  // again with the watcher that comes back, with its current menu.
  ASSERT_TRUE(watcher_name("ReleaseName"));
  // Releasing the name hides the item and returns the kind to the fallback.
  ASSERT_TRUE(pump_until([&] { return !trays.shown(); }));
  EXPECT_EQ(trays.kind("main"), TrayService::Kind::StatusIcon);
  // The menu changes while the panel is away, and the item that registers again must export the
  // new one.
  ASSERT_TRUE(trays.set_menu("main", sample_menu("控制面板")).has_value());
  pump_until([] { return false; }, std::chrono::milliseconds(300));
  ASSERT_TRUE(watcher_name("RequestName"));
  ASSERT_TRUE(pump_until([&] { return trays.shown(); }));
  EXPECT_EQ(recorder_.registrations.size(), 2u);
  const std::string name = recorder_.registrations.back();
  std::vector<std::pair<std::string, int>> layout;
  ASSERT_TRUE(pump_until([&] {
    // Here the menu path is given directly rather than read from the Menu property.
    layout = menu_layout(peer_, name.c_str(), "/StatusNotifierItem/menu");
    return !layout.empty() && layout[0].first == "控制面板";
  }));

  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string said = "no tray icon is shown";
  ASSERT_NE(err.find(said), std::string::npos) << err;
  // The search restarts just past the first match. npos means the message appeared only once,
  // although the tray was without a panel twice.
  EXPECT_EQ(err.find(said, err.find(said) + 1), std::string::npos) << err;  // once only
}

TEST(StatusIconTrayTest, WithoutAWatcherTheStatusIconTellsButtonsApartAndOpensTheMenu) {
  PrivateBus bus;
  Recorder recorder;
  GObjectPtr<GdkPixbuf> icon(sample_icon());
  TrayIconDesc desc = sample_spec(recorder);
  // The StatusIconTray is built directly so its icon and menu widgets can be reached. The
  // TrayService block only checks the kind chosen.
  StatusIconTray tray(desc, icon.get());
  {
    // Scoped, so this service is destroyed before any events are sent to tray.
    TrayService trays("app.morvane.desktop", icon.get());
    ASSERT_TRUE(trays.create(desc).has_value());
    EXPECT_EQ(trays.kind("main"), TrayService::Kind::StatusIcon);
  }

  auto send = [&](GdkEventType type, guint button) {
    GdkEvent* event = gdk_event_new(type);
    // The root window is referenced, because gdk_event_free drops the event's reference to its
    // window.
    event->button.button = button;
    event->button.window = GDK_WINDOW(g_object_ref(gdk_get_default_root_window()));
    gboolean handled = FALSE;
    g_signal_emit_by_name(
        tray.status_icon(),
        type == GDK_BUTTON_RELEASE ? "button-release-event" : "button-press-event", event,
        &handled);
    gdk_event_free(event);
  };
  // A left release alone must not show the menu.
  send(GDK_BUTTON_RELEASE, 1);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(tray.menu())));
  // The right press and release are reported as Down and Up. The menu's visibility is polled
  // afterwards, since it may show on a later main-context iteration.
  send(GDK_BUTTON_PRESS, 3);
  send(GDK_BUTTON_RELEASE, 3);
  ASSERT_EQ(recorder.icon_events.size(), 3u);
  EXPECT_EQ(recorder.icon_events[0].button, MouseButton::Left);
  EXPECT_EQ(recorder.icon_events[0].state, ButtonState::Up);
  EXPECT_EQ(recorder.icon_events[1].state, ButtonState::Down);
  EXPECT_EQ(recorder.icon_events[2].button, MouseButton::Right);
  EXPECT_EQ(recorder.icon_events[2].state, ButtonState::Up);
  EXPECT_TRUE(pump_until([&] { return gtk_widget_get_visible(GTK_WIDGET(tray.menu())); }));

  GList* items = gtk_container_get_children(GTK_CONTAINER(tray.menu()));
  ASSERT_EQ(g_list_length(items), 4u);
  // Activating the fourth GTK item must pass the id "quit" to on_menu.
  gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(items, 3)));
  g_list_free(items);
  EXPECT_EQ(recorder.menu_clicks, std::vector<std::string>{"quit"});
}

TEST(NoBusTrayTest, WithoutASessionBusTheLauncherRunsWithoutATray) {
  testing::ScopedEnv env;
  // The socket path does not exist, so connecting to the session bus fails.
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/morvane-test-bus");
  Recorder recorder;
  TrayService trays("app.morvane.desktop", nullptr);
  ::testing::internal::CaptureStderr();
  auto created = trays.create(sample_spec(recorder));
  std::string err = ::testing::internal::GetCapturedStderr();
  // create still succeeds: the kind is None, stderr carries a message, and the id stays known, so
  // set_menu works.
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(trays.kind("main"), TrayService::Kind::None);
  EXPECT_NE(err.find("without a tray icon"), std::string::npos) << err;
  EXPECT_TRUE(trays.exists("main"));
  EXPECT_TRUE(trays.set_menu("main", sample_menu()).has_value());
}

}  // namespace
}  // namespace morvane
