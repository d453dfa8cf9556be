#pragma once
// Reading a tray menu as a desktop panel sees it over D-Bus (com.canonical.dbusmenu).

#include <gio/gio.h>

#include <string>
#include <utility>
#include <vector>

namespace morvane::testing {

// The GetLayout arguments for the whole menu with every property.
GVariant* whole_menu_layout_request();

// The top-level items of a GetLayout reply: (label, or "---" for a separator; item id).
// The reply is left to the caller.
std::vector<std::pair<std::string, int>> menu_items(GVariant* layout_reply);

}  // namespace morvane::testing
