#pragma once
// The "locale" feature of a telemetry event.

#include <string>

namespace morvane {

// The first of LC_ALL, LC_MESSAGES, LANG that gives a usable locale: its text before the
// first ".", with "_" turned into "-"; skipped when unset, not UTF-8, empty, "C" or
// "POSIX". When none does: "zh" if prefers_chinese(), else the empty text.
std::string telemetry_locale();

}  // namespace morvane
