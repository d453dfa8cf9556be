/*
 * Exposes a tray icon on the session bus as a StatusNotifierItem. create exports the item object
 * and a dbusmenu server under it, owns a per-process bus name and watches the watcher; once the
 * name is owned and the watcher is present, register_with_watcher announces the item. The host's
 * method calls become clicks for the icon handler, property reads are answered from fields set in
 * create, and the destructor undoes the exports and the bus hooks.
 */
#include "shell/sni_tray.h"

#include <libdbusmenu-glib/menuitem.h>
#include <unistd.h>

#include <array>

namespace morvane {
namespace {

constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuIdKey = "morvane-menu-id";
// Each size gives one square image in the pixmap list.
constexpr std::array<int, 6> kPixmapSizes{16, 22, 24, 32, 48, 64};

constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

GDBusInterfaceInfo* item_interface_info() {
  // Parsed once and kept for the process; the XML declares one interface, the first entry.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

// The icon in the item's pixmap form: square images, ARGB32 in network byte order.
GVariant* icon_pixmaps(GdkPixbuf* icon) {
  GVariantBuilder images;
  g_variant_builder_init(&images, G_VARIANT_TYPE("a(iiay)"));
  // A null icon gives an empty list.
  if (icon != nullptr) {
    for (int size : kPixmapSizes) {
      GObjectPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR));
      if (!scaled) continue;
      GdkPixbuf* pixbuf = scaled.get();
      int channels = gdk_pixbuf_get_n_channels(pixbuf);
      bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
      int stride = gdk_pixbuf_get_rowstride(pixbuf);
      const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
      std::string argb;
      argb.reserve(static_cast<std::size_t>(size) * size * 4);
      for (int y = 0; y < size; ++y) {
        // Rows are stepped by the row stride, which may exceed width times channels.
        const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < size; ++x) {
          const guchar* p = row + x * channels;
          // Each pixel is written as A, R, G, B: RGBA bytes (10, 20, 30, 128) become 128, 10, 20,
          // 30, and an image without alpha gets 255.
          argb += static_cast<char>(alpha ? p[3] : 0xFF);
          argb += static_cast<char>(p[0]);
          argb += static_cast<char>(p[1]);
          argb += static_cast<char>(p[2]);
        }
      }
      // The fixed array copies the bytes, so argb may go out of scope.
      GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
      g_variant_builder_add(&images, "(ii@ay)", size, size, bytes);
    }
  }
  // Sunk so the tray holds a real reference that on_property can hand out again.
  return g_variant_ref_sink(g_variant_builder_end(&images));
}

// A fresh floating value on each call, taken by whoever builds the reply with it.
GVariant* empty_pixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

void on_item_activated(DbusmenuMenuitem* item, guint, gpointer handler) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kMenuIdKey));
  auto& on_menu = *static_cast<std::function<void(const std::string&)>*>(handler);
  // Separators carry no id, and an empty handler is skipped.
  if (id != nullptr && on_menu) on_menu(id);
}

}  // namespace

bool status_notifier_watcher_present(GDBusConnection* bus) {
  // A synchronous NameHasOwner call with a 2000 ms timeout; any error counts as no watcher.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kStatusNotifierWatcher), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
      2000, nullptr, nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

Result<std::unique_ptr<SniTray>> SniTray::create(GDBusConnection* bus, const std::string& app_id,
                                                 int serial, const TrayIconDesc& desc,
                                                 GdkPixbuf* icon) {
  std::unique_ptr<SniTray> tray(new SniTray());
  tray->bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
  // Serial 1 keeps the plain id and path; serial 3 gives "app-3" and "/StatusNotifierItem/3".
  tray->app_id_ = serial == 1 ? app_id : app_id + "-" + std::to_string(serial);
  tray->title_ = desc.tooltip;
  tray->tooltip_ = desc.tooltip;
  tray->item_is_menu_ = desc.menu_on_left_click;
  tray->on_menu_ = desc.on_menu;
  tray->on_icon_ = desc.on_icon;
  tray->pixmaps_ = icon_pixmaps(icon);
  // The process id and serial keep the name unique, e.g. "org.kde.StatusNotifierItem-4242-1".
  tray->bus_name_ =
      "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(serial);
  tray->object_path_ =
      serial == 1 ? "/StatusNotifierItem" : "/StatusNotifierItem/" + std::to_string(serial);
  tray->menu_path_ = tray->object_path_ + "/menu";

  // No set-property handler, so every property is read-only.
  static const GDBusInterfaceVTable vtable{&SniTray::on_method, &SniTray::on_property, nullptr, {}};
  GError* error = nullptr;
  tray->object_id_ = g_dbus_connection_register_object(
      bus, tray->object_path_.c_str(), item_interface_info(), &vtable, tray.get(), nullptr, &error);
  // On failure the unique_ptr deletes the tray; with the ids still zero, the destructor has
  // nothing to unregister.
  if (tray->object_id_ == 0) {
    GErrorPtr owned(error);
    return fail(std::string("cannot export the tray icon: ") + owned->message);
  }
  tray->menu_server_.reset(dbusmenu_server_new(tray->menu_path_.c_str()));
  tray->set_menu(desc.menu);

  // The callbacks get the raw pointer; unowning and unwatching in the destructor stops them.
  SniTray* self = tray.get();
  tray->owner_id_ = g_bus_own_name_on_connection(
      bus, tray->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      +[](GDBusConnection*, const char*, gpointer data) {
        auto* me = static_cast<SniTray*>(data);
        me->name_owned_ = true;
        // Each of the two conditions tries to register; only the second one to arrive passes the
        // check.
        me->register_with_watcher();
      },
      +[](GDBusConnection*, const char*, gpointer data) {
        auto* me = static_cast<SniTray*>(data);
        me->name_owned_ = false;
        // Losing the name also loses the registration.
        me->registered_ = false;
      },
      self, nullptr);
  tray->watch_id_ = g_bus_watch_name_on_connection(
      bus, kStatusNotifierWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, gpointer data) {
        auto* me = static_cast<SniTray*>(data);
        me->watcher_present_ = true;
        me->register_with_watcher();
      },
      +[](GDBusConnection*, const char*, gpointer data) {
        auto* me = static_cast<SniTray*>(data);
        me->watcher_present_ = false;
        me->registered_ = false;
      },
      self, nullptr);
  return tray;
}

SniTray::~SniTray() {
  // Cancelling first makes a pending registration's answer take the error path, which does not
  // touch the tray.
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
  if (owner_id_ != 0) g_bus_unown_name(owner_id_);
  if (object_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), object_id_);
  // Clearing the root releases the menu items.
  if (menu_server_) dbusmenu_server_set_root(menu_server_.get(), nullptr);
  if (pixmaps_ != nullptr) g_variant_unref(pixmaps_);
}

// A watcher that appears later (a panel restarted) learns about the icon again.
void SniTray::register_with_watcher() {
  if (!name_owned_ || !watcher_present_) return;
  // One cancellable, made on the first registration, covers every later one.
  if (!cancellable_) cancellable_.reset(g_cancellable_new());
  g_dbus_connection_call(
      bus_.get(), kStatusNotifierWatcher, "/StatusNotifierWatcher", kStatusNotifierWatcher,
      "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
      +[](GObject* bus, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
        if (reply != nullptr) {
          g_variant_unref(reply);
          auto* me = static_cast<SniTray*>(data);
          // The watcher may have gone while it answered.
          me->registered_ = me->watcher_present_;
          return;
        }
        // Cancelled: the item is gone, and `data` with it.
        g_error_free(error);
      },
      this);
}

void SniTray::set_menu(const TrayMenu& menu) {
  // Each call builds a whole new tree that replaces the previous root.
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (const auto& entry : menu) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    if (entry.separator) {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE, "separator");
    } else {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL,
                                     escape_mnemonic(entry.text).c_str());
      // The id copy is freed with the item.
      g_object_set_data_full(G_OBJECT(item), kMenuIdKey, g_strdup(entry.id.c_str()), g_free);
      g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated),
                       &on_menu_);
    }
    dbusmenu_menuitem_child_append(root, item);
    // The parent holds its own reference to each child.
    g_object_unref(item);
  }
  dbusmenu_server_set_root(menu_server_.get(), root);
  g_object_unref(root);
}

void SniTray::on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<SniTray*>(data);
  // The call is answered before acting on it, so the host never waits on the handler.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  std::string name = method;
  std::optional<MouseButton> button;
  if (name == "Activate") button = MouseButton::Left;
  if (name == "ContextMenu") button = MouseButton::Right;
  // Scroll and any other method get the empty answer and nothing else.
  if (name == "SecondaryActivate") button = MouseButton::Middle;
  // The host reports whole clicks; the icon handler acts on the release.
  if (button && self->on_icon_) {
    self->on_icon_(TrayIconEvent{TrayIconEvent::Kind::Click, *button, ButtonState::Up});
  }
}

GVariant* SniTray::on_property(GDBusConnection*, const char*, const char*, const char*,
                               const char* property, GError**, gpointer data) {
  auto* self = static_cast<SniTray*>(data);
  std::string name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(self->app_id_.c_str());
  if (name == "Title") return g_variant_new_string(self->title_.c_str());
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  // The getter's caller owns what it gets, so the stored pixmaps are handed out with a new
  // reference.
  if (name == "IconPixmap") return g_variant_ref(self->pixmaps_);
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
  if (name == "ToolTip") {
    // Fields are the icon name, the icon pixmaps, the title and the description; only the title is
    // set.
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), self->tooltip_.c_str(), "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(self->item_is_menu_);
  if (name == "Menu") return g_variant_new_object_path(self->menu_path_.c_str());
  return g_variant_new_string("");  // the icon, overlay and attention names, the theme path
}

}  // namespace morvane
