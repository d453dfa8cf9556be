/*
 * Derives a locale tag from the environment's locale variables, falling back to the Chinese
 * preference.
 */
#include "telemetry/locale_rule.h"

#include <algorithm>
#include <optional>

#include "platform/env.h"
#include "telemetry/language.h"
#include "util/text.h"

namespace morvane {
namespace {

std::optional<std::string> locale_from(const char* name) {
  auto value = env_var(name);
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  // "en_US.UTF-8" becomes "en-US"; a value starting with "." gives the empty text and is skipped.
  std::string locale = value->substr(0, value->find('.'));
  std::replace(locale.begin(), locale.end(), '_', '-');
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  return locale;
}

}  // namespace

std::string telemetry_locale() {
  // The order follows POSIX precedence: LC_ALL over LC_MESSAGES, LC_MESSAGES over LANG.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto locale = locale_from(name)) return *locale;
  }
  return prefers_chinese() ? "zh" : "";
}

}  // namespace morvane
