#pragma once
// The tray menu's texts as both tray backends hand them on.

#include <string>

namespace morvane {

// Menu texts as GTK and dbusmenu read them: "_" marks a mnemonic there, not here.
std::string escape_mnemonic(const std::string& text);

}  // namespace morvane
