#pragma once
// Whether the user's environment asks for Chinese: telemetry's fallback locale and the
// tray's default language.

namespace morvane {

// True when LANG, LC_ALL or LC_MESSAGES (read in that order) begins with "zh" once
// lower-cased; otherwise whether the desktop's interface language, the first entry of
// LANGUAGE, begins with "zh". Reads the environment anew on every call.
bool prefers_chinese();

}  // namespace morvane
