/*
 * Decides a Chinese preference from the locale variables first, then from the LANGUAGE list.
 */
#include "telemetry/language.h"

#include <glib.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "util/text.h"

namespace morvane {
namespace {

bool variable_says_chinese(const char* name) {
  auto value = env_var(name);
  if (!value || !is_valid_utf8(*value)) return false;
  // g_utf8_strdown needs valid UTF-8, hence the check above; the unique_ptr frees its copy with
  // g_free.
  std::unique_ptr<gchar, decltype(&g_free)> lower(
      g_utf8_strdown(value->data(), static_cast<gssize>(value->size())), g_free);
  return std::string_view(lower.get()).starts_with("zh");
}

// The interface language of the desktop session: gettext's LANGUAGE list, first entry.
bool interface_language_is_chinese() {
  auto list = env_var("LANGUAGE");
  if (!list) return false;
  std::string_view first(*list);
  // find gives npos when there is no colon, so substr keeps the whole value; "zh_CN:en" gives
  // "zh_CN".
  first = first.substr(0, first.find(':'));
  return first.starts_with("zh");
}

}  // namespace

bool prefers_chinese() {
  for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"}) {
    if (variable_says_chinese(name)) return true;
  }
  return interface_language_is_chinese();
}

}  // namespace morvane
