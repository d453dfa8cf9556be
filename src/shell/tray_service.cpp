/*
 * Keeps one Entry per id and picks its backend from watcher_present_: place() makes the SniTray
 * once a watcher is seen and keeps it, or else a StatusIconTray. The session bus is fetched on the
 * first create(), which also watches the watcher's name so that watcher_changed re-places every
 * entry. Handlers are wrapped with run_guarded before any backend receives them. After a create,
 * or after the watcher leaves, one timeout checks shown() and prints kNotShown at most once.
 */
#include "shell/tray_service.h"

#include <cstdio>

#include "shell/sni_tray.h"
#include "shell/status_icon_tray.h"
#include "util/guarded.h"

namespace morvane {
namespace {

constexpr const char* kNotShown =
    "no tray icon is shown (no StatusNotifierWatcher on the session bus, no system tray): "
    "until one is, closing the main window quits Morvane Desktop\n";

}  // namespace

// Takes a reference of its own on the pixbuf, shared by every backend made later.
TrayService::TrayService(std::string app_id, GdkPixbuf* icon, std::chrono::milliseconds settle)
    : app_id_(std::move(app_id)),
      icon_(icon != nullptr ? GDK_PIXBUF(g_object_ref(icon)) : nullptr),
      settle_(settle) {}

TrayService::~TrayService() {
  // Removing the timeout and the name watch stops callbacks that hold `this` from running after
  // destruction.
  if (settle_source_ != 0) g_source_remove(settle_source_);
  if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
}

Result<void> TrayService::create(const TrayIconDesc& given) {
  // A duplicate id fails and leaves the existing icon untouched.
  if (trays_.count(given.id)) return fail("a tray icon with the id `" + given.id + "` exists");
  // The handlers run from GLib callbacks.
  TrayIconDesc desc = given;
  if (given.on_menu) {
    desc.on_menu = [on_menu = given.on_menu](const std::string& item) {
      run_guarded("the tray item " + item, [&] { on_menu(item); });
    };
  }
  if (given.on_icon) {
    desc.on_icon = [on_icon = given.on_icon](const TrayIconEvent& event) {
      run_guarded("the tray icon's click", [&] { on_icon(event); });
    };
  }
  if (!bus_) {
    GError* error = nullptr;
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    // bus_ stays null, so each later create() tries the bus again; the entry is stored with no
    // backend, so kind() reports None for it.
    if (!bus_) {
      GErrorPtr owned(error);
      if (!said_not_shown_) {
        std::fprintf(stderr, "no session bus, running without a tray icon: %s\n", owned->message);
        // Setting said_not_shown_ here also stops check_shown_later from printing kNotShown.
        said_not_shown_ = true;
      }
      trays_.emplace(given.id, Entry{std::move(desc), ++created_, nullptr, nullptr});
      return {};
    }
    // The initial state is read first; when the watch reports the same state, watcher_changed
    // returns at once.
    watcher_present_ = status_notifier_watcher_present(bus_.get());
    watch_id_ = g_bus_watch_name_on_connection(
        bus_.get(), kStatusNotifierWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
        +[](GDBusConnection*, const char*, const char*, gpointer self) {
          static_cast<TrayService*>(self)->watcher_changed(true);
        },
        +[](GDBusConnection*, const char*, gpointer self) {
          static_cast<TrayService*>(self)->watcher_changed(false);
        },
        this, nullptr);
  }
  // created_ counts every create that passes the id check, so serials run 1, 2, ... in that order,
  // including the ones made without a bus.
  Entry entry{std::move(desc), ++created_, nullptr, nullptr};
  // On failure the entry is not stored, though its serial is used up; a retry with the same id
  // gets the next one.
  if (auto placed = place(entry); !placed) return placed;
  trays_.emplace(given.id, std::move(entry));
  check_shown_later();
  return {};
}

Result<void> TrayService::place(Entry& entry) {
  // The fallback is made only when missing, so re-placing an entry that already has one keeps it.
  if (!watcher_present_) {
    if (!entry.fallback) entry.fallback = std::make_unique<StatusIconTray>(entry.desc, icon_.get());
    return {};
  }
  if (!entry.item) {
    // The item lives on once made: it registers again with each watcher that comes.
    auto item = SniTray::create(bus_.get(), app_id_, entry.serial, entry.desc, icon_.get());
    if (!item) return fail(item.error());
    entry.item = std::move(*item);
  }
  // Reached only once the item exists; while it is in use, no fallback remains.
  entry.fallback.reset();
  return {};
}

void TrayService::watcher_changed(bool present) {
  if (present == watcher_present_) return;
  watcher_present_ = present;
  for (auto& [id, entry] : trays_) {
    if (auto placed = place(entry); !placed) {
      std::fprintf(stderr, "tray icon %s: %s\n", id.c_str(), placed.error().c_str());
    }
  }
  // Only a lost watcher starts a new check; a new watcher takes the items on its own.
  if (!present) check_shown_later();
}

void TrayService::check_shown_later() {
  // At most one timer is pending, and none starts after the message has been printed.
  if (said_not_shown_ || settle_source_ != 0) return;
  settle_source_ = g_timeout_add(
      static_cast<guint>(settle_.count()),
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<TrayService*>(data);
        self->settle_source_ = 0;
        if (!self->shown() && !self->said_not_shown_) {
          std::fputs(kNotShown, stderr);
          self->said_not_shown_ = true;
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

bool TrayService::exists(const std::string& id) const { return trays_.count(id) > 0; }

Result<void> TrayService::set_menu(const std::string& id, const TrayMenu& menu) {
  auto it = trays_.find(id);
  if (it == trays_.end()) return fail("no tray icon with the id `" + id + "`");
  Entry& entry = it->second;
  // The menu is kept in desc, so a backend made later by place() starts with it.
  entry.desc.menu = menu;
  if (entry.item) entry.item->set_menu(menu);
  if (entry.fallback) entry.fallback->set_menu(menu);
  return {};
}

std::optional<TrayService::Kind> TrayService::kind(const std::string& id) const {
  auto it = trays_.find(id);
  if (it == trays_.end()) return std::nullopt;
  // The fallback is checked first: when item creation fails while a watcher runs, the fallback is
  // still in place and is what is shown.
  if (it->second.fallback) return Kind::StatusIcon;
  if (it->second.item) return Kind::StatusNotifierItem;
  return Kind::None;
}

bool TrayService::shown() const {
  for (const auto& [id, entry] : trays_) {
    if (entry.item && entry.item->registered()) return true;
    if (entry.fallback && entry.fallback->embedded()) return true;
  }
  return false;
}

}  // namespace morvane
