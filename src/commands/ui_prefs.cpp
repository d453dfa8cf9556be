/*
 * Applies the panel's preferences. It stores mvctl's language in its slot, then rebuilds the tray
 * menu through the injected builder.
 */
#include "commands/ui_prefs.h"

#include "mvctl/mvctl_slots.h"

namespace morvane {

std::string mvctl_language_of(std::string_view requested) {
  // The match is exact and case-sensitive: "EN" or "zh-CN" give the empty text.
  if (requested == "zh" || requested == "en") return std::string(requested);
  return "";
}

Result<void> set_ui_prefs_command(App& app, const TrayLabels& tray_labels,
                                  std::string_view mvctl_language,
                                  const TrayMenuBuilder& build_menu) {
  mvctl_language_slot().set(mvctl_language_of(mvctl_language));
  Result<TrayMenu> menu = build_menu(app, tray_labels);
  if (!menu) return fail(menu.error());
  if (!app.tray_exists(kTrayId)) return {};
  return app.set_tray_menu(kTrayId, *menu);
}

}  // namespace morvane
