/*
 * Builds a GtkStatusIcon from the icon description and turns its raw button presses and releases
 * into TrayIconEvents for on_icon_. Right-button releases, and left-button releases when the
 * description asks for it, pop up a GtkMenu that set_menu rebuilds from scratch each time. Each
 * menu item carries its entry id as object data. Its activate handler reads on_menu_ through a
 * pointer to that member, so it always calls the tray's current handler.
 */
#include "shell/status_icon_tray.h"

// GtkStatusIcon is deprecated in GTK 3 but remains the XEmbed tray of desktops without a
// StatusNotifierWatcher.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace morvane {
namespace {

// Key under which each non-separator menu item holds a g_strdup'd copy of its entry id, freed
// together with the item.
constexpr const char* kMenuIdKey = "morvane-menu-id";

// Only GDK buttons 1, 2 and 3 map to a button; any other number gives nullopt, and on_button then
// lets the event pass unhandled.
std::optional<MouseButton> button_of(guint number) {
  switch (number) {
    case 1:
      return MouseButton::Left;
    case 2:
      return MouseButton::Middle;
    case 3:
      return MouseButton::Right;
    default:
      return std::nullopt;
  }
}

// Separators never connect this handler, so `id` is null only if the data was removed; an empty
// on_menu_ is skipped.
void on_item_activate(GtkMenuItem* item, gpointer handler) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kMenuIdKey));
  auto& on_menu = *static_cast<std::function<void(const std::string&)>*>(handler);
  if (id != nullptr && on_menu) on_menu(id);
}

}  // namespace

StatusIconTray::StatusIconTray(const TrayIconDesc& desc, GdkPixbuf* icon)
    : menu_on_left_click_(desc.menu_on_left_click), on_menu_(desc.on_menu), on_icon_(desc.on_icon) {
  icon_ = icon != nullptr ? gtk_status_icon_new_from_pixbuf(icon) : gtk_status_icon_new();
  gtk_status_icon_set_tooltip_text(icon_, desc.tooltip.c_str());
  gtk_status_icon_set_title(icon_, desc.tooltip.c_str());
  // Presses and releases share one handler, which tells them apart by event->type.
  g_signal_connect(icon_, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(icon_, "button-release-event", G_CALLBACK(on_button), this);
  set_menu(desc.menu);
}

StatusIconTray::~StatusIconTray() {
  // Disconnecting first keeps button events from reaching on_button with a dangling `this` while
  // the icon is hidden and released.
  g_signal_handlers_disconnect_by_data(icon_, this);
  gtk_status_icon_set_visible(icon_, FALSE);
  g_object_unref(icon_);
  if (menu_ != nullptr) {
    // Destroying tears down the menu and its items; the unref then drops the reference taken by
    // g_object_ref_sink.
    gtk_widget_destroy(GTK_WIDGET(menu_));
    g_object_unref(menu_);
  }
}

bool StatusIconTray::embedded() const { return gtk_status_icon_is_embedded(icon_) != FALSE; }

void StatusIconTray::set_menu(const TrayMenu& menu) {
  if (menu_ != nullptr) {
    gtk_widget_destroy(GTK_WIDGET(menu_));
    g_object_unref(menu_);
  }
  menu_ = GTK_MENU(gtk_menu_new());
  // Sinking turns the floating reference into one the tray owns, released in the next set_menu or
  // in the destructor.
  g_object_ref_sink(menu_);
  for (const auto& entry : menu) {
    GtkWidget* item;
    if (entry.separator) {
      item = gtk_separator_menu_item_new();
    } else {
      item = gtk_menu_item_new_with_mnemonic(escape_mnemonic(entry.text).c_str());
      g_object_set_data_full(G_OBJECT(item), kMenuIdKey, g_strdup(entry.id.c_str()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), &on_menu_);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
  }
  gtk_widget_show_all(GTK_WIDGET(menu_));
}

gboolean StatusIconTray::on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<StatusIconTray*>(data);
  auto button = button_of(event->button);
  if (!button) return FALSE;
  TrayIconEvent icon_event;
  icon_event.button = *button;
  // A double press arrives as GDK_2BUTTON_PRESS, reported as Down with DoubleClick; the two single
  // presses before it come through as Click.
  icon_event.state = event->type == GDK_BUTTON_RELEASE ? ButtonState::Up : ButtonState::Down;
  icon_event.kind = event->type == GDK_2BUTTON_PRESS ? TrayIconEvent::Kind::DoubleClick
                                                     : TrayIconEvent::Kind::Click;
  if (self->on_icon_) self->on_icon_(icon_event);
  bool opens_menu =
      *button == MouseButton::Right || (*button == MouseButton::Left && self->menu_on_left_click_);
  // The menu opens only on release, so a press never pops it up.
  if (event->type == GDK_BUTTON_RELEASE && opens_menu) {
    gtk_menu_popup(self->menu_, nullptr, nullptr, gtk_status_icon_position_menu, self->icon_,
                   event->button, event->time);
  }
  return TRUE;
}

}  // namespace morvane

G_GNUC_END_IGNORE_DEPRECATIONS
