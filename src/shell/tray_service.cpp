#include "shell/tray_service.h"

#include <cstdio>

#include "shell/sni_tray.h"
#include "shell/status_icon_tray.h"
#include "util/guarded.h"

namespace morvane {

TrayService::TrayService(std::string app_id, GdkPixbuf* icon)
    : app_id_(std::move(app_id)),
      icon_(icon != nullptr ? GDK_PIXBUF(g_object_ref(icon)) : nullptr) {}

TrayService::~TrayService() = default;

Result<void> TrayService::create(const TrayIconDesc& given) {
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
  GError* error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    GErrorPtr owned(error);
    std::fprintf(stderr, "no session bus, running without a tray icon: %s\n", owned->message);
    trays_.emplace(desc.id, Entry{Kind::None, nullptr});
    return {};
  }
  if (status_notifier_watcher_present(bus.get())) {
    auto tray = SniTray::create(bus.get(), app_id_, ++created_, desc, icon_.get());
    if (!tray) return fail(tray.error());
    trays_.emplace(desc.id, Entry{Kind::StatusNotifierItem, std::move(*tray)});
    return {};
  }
  trays_.emplace(desc.id,
                 Entry{Kind::StatusIcon, std::make_unique<StatusIconTray>(desc, icon_.get())});
  return {};
}

bool TrayService::exists(const std::string& id) const { return trays_.count(id) > 0; }

Result<void> TrayService::set_menu(const std::string& id, const TrayMenu& menu) {
  auto it = trays_.find(id);
  if (it == trays_.end()) return fail("no tray icon with the id `" + id + "`");
  if (it->second.backend) it->second.backend->set_menu(menu);
  return {};
}

std::optional<TrayService::Kind> TrayService::kind(const std::string& id) const {
  auto it = trays_.find(id);
  if (it == trays_.end()) return std::nullopt;
  return it->second.kind;
}

}  // namespace morvane
