/*
 * Builds the tray menu from a fixed layout of item ids and separators. Each item's text comes from
 * the caller's overrides first, otherwise from built-in Chinese or English defaults chosen by
 * prefers_chinese().
 */
#include "app/tray_menu.h"

#include <array>

#include "telemetry/language.h"

namespace morvane {
namespace {

struct DefaultText {
  const char* id;
  const char* chinese;
  const char* english;
};

// Each item's built-in text in both languages, keyed by the id that on_tray_menu_event compares
// against.
constexpr std::array<DefaultText, 7> kItems{{
    {"panel", "打开控制面板", "Open control panel"},
    {"dashboard", "打开 Morvane", "Open Morvane"},
    {"start", "启动", "Start"},
    {"stop", "停止", "Stop"},
    {"settings", "设置", "Settings"},
    {"cloud", "需要 24 小时在线？试试 Morvane Cloud", "Need 24/7 uptime? Try Morvane Cloud"},
    {"quit", "退出（停止 Morvane）", "Quit (stops Morvane)"},
}};

// The menu's order; an empty id is a separator.
constexpr std::array<const char*, 10> kLayout{"panel",    "dashboard", "",      "start", "stop",
                                              "settings", "",          "cloud", "",      "quit"};

}  // namespace

TrayLabels default_tray_labels() {
  const bool chinese = prefers_chinese();
  TrayLabels labels;
  // The language is decided once per call, so all seven defaults come out in the same language.
  for (const auto& item : kItems) labels[item.id] = chinese ? item.chinese : item.english;
  return labels;
}

std::string tray_label(const TrayLabels& overrides, const TrayLabels& defaults,
                       std::string_view id) {
  const std::string key(id);
  // An override with an empty text still wins, so {"quit": ""} gives an empty quit item rather
  // than the default.
  if (auto it = overrides.find(key); it != overrides.end()) return it->second;
  if (auto it = defaults.find(key); it != defaults.end()) return it->second;
  return "";
}

Result<TrayMenu> build_tray_menu(App&, const TrayLabels& overrides) {
  const TrayLabels defaults = default_tray_labels();
  TrayMenu menu;
  menu.reserve(kLayout.size());
  for (const char* id : kLayout) {
    if (*id == '\0') {
      menu.push_back({"", "", true});
    } else {
      menu.push_back({id, tray_label(overrides, defaults, id), false});
    }
  }
  // Every path returns a menu; no error is produced here.
  return menu;
}

}  // namespace morvane
