// The built-in shell commands the control panel may call: the default set of each group,
// granted only to the window "main" showing the locally served page. No command of the
// sidecar service or the system opener is granted: the page starts and opens nothing
// except through the launcher's own commands.

#include <algorithm>
#include <array>
#include <string_view>

#include "config/app_config.h"

namespace morvane {
namespace {

// One allowed pair. Group and command are compared byte for byte with what the page asks for, with
// no case folding.
struct Grant {
  std::string_view group;
  std::string_view command;
};

// The allowed pairs, grouped by group name; the order only aids reading, because the lookup scans
// every entry. Apart from internal_toggle_maximize, the window group holds only queries, so the
// page can read the window's state but not move, resize or close it through these commands. Adding
// a command means adding a pair here and raising the count checked below.
constexpr std::array kGrants = std::to_array<Grant>({
    {"app", "bundle_type"},
    {"app", "identifier"},
    {"app", "register_listener"},
    {"app", "remove_listener"},
    {"app", "supports_multiple_windows"},
    {"app", "shell_version"},
    {"app", "version"},

    {"event", "emit"},
    {"event", "emit_to"},
    {"event", "listen"},
    {"event", "unlisten"},

    {"image", "from_bytes"},
    {"image", "from_path"},
    {"image", "new"},
    {"image", "rgba"},
    {"image", "size"},

    {"menu", "append"},
    {"menu", "create_default"},
    {"menu", "insert"},
    {"menu", "is_checked"},
    {"menu", "is_enabled"},
    {"menu", "items"},
    {"menu", "popup"},
    {"menu", "prepend"},
    {"menu", "remove"},
    {"menu", "remove_at"},
    {"menu", "set_accelerator"},
    {"menu", "set_as_app_menu"},
    {"menu", "set_as_help_menu_for_nsapp"},
    {"menu", "set_as_window_menu"},
    {"menu", "set_as_windows_menu_for_nsapp"},
    {"menu", "set_checked"},
    {"menu", "set_enabled"},
    {"menu", "set_icon"},
    {"menu", "set_text"},
    {"menu", "text"},

    {"path", "basename"},
    {"path", "dirname"},
    {"path", "extname"},
    {"path", "is_absolute"},
    {"path", "join"},
    {"path", "normalize"},
    {"path", "resolve"},
    {"path", "resolve_directory"},
    {"path", "resolve_external_bin"},

    {"resources", "close"},

    {"tray", "get_by_id"},
    {"tray", "remove_by_id"},
    {"tray", "set_icon"},
    {"tray", "set_icon_as_template"},
    {"tray", "set_icon_templated"},
    {"tray", "set_icon_with_as_template"},
    {"tray", "set_menu"},
    {"tray", "set_native_icon"},
    {"tray", "set_show_menu_on_left_click"},
    {"tray", "set_show_menu_on_right_click"},
    {"tray", "set_temp_dir_path"},
    {"tray", "set_title"},
    {"tray", "set_tooltip"},
    {"tray", "set_visible"},
    {"tray", "show_menu"},

    {"webview", "get_all_webviews"},
    {"webview", "internal_toggle_devtools"},
    {"webview", "webview_position"},
    {"webview", "webview_size"},

    {"window", "activity_name"},
    {"window", "available_monitors"},
    {"window", "current_monitor"},
    {"window", "cursor_position"},
    {"window", "get_all_windows"},
    {"window", "inner_position"},
    {"window", "inner_size"},
    {"window", "internal_toggle_maximize"},
    {"window", "is_always_on_top"},
    {"window", "is_closable"},
    {"window", "is_decorated"},
    {"window", "is_enabled"},
    {"window", "is_focused"},
    {"window", "is_fullscreen"},
    {"window", "is_maximizable"},
    {"window", "is_maximized"},
    {"window", "is_minimizable"},
    {"window", "is_minimized"},
    {"window", "is_resizable"},
    {"window", "is_visible"},
    {"window", "monitor_from_point"},
    {"window", "outer_position"},
    {"window", "outer_size"},
    {"window", "primary_monitor"},
    {"window", "scale_factor"},
    {"window", "scene_identifier"},
    {"window", "theme"},
    {"window", "title"},
});

// Fixes the table's size at build time. The pairs are 7 app, 4 event, 5 image, 20 menu, 9 path, 1
// resources, 15 tray, 4 webview and 28 window, which makes 93. A pair added or removed without
// updating this number stops the build.
static_assert(kGrants.size() == 93);

// The one window pattern of every grant.
constexpr std::string_view kGrantedWindow = "main";

}  // namespace

bool builtin_command_granted(std::string_view group, std::string_view command,
                             std::string_view window_label, bool locally_served_page) {
  // The window and page are checked before the table, so even a listed pair is refused elsewhere.
  // Example: ("window", "title") from window "main" on the locally served page is granted. The
  // same pair with locally_served_page false, or from a window labelled anything other than
  // "main", is refused.
  if (!locally_served_page || window_label != kGrantedWindow) return false;
  // A linear scan over all 93 pairs; a group or command that appears nowhere simply finds no match
  // and gets false.
  return std::any_of(kGrants.begin(), kGrants.end(), [&](const Grant& grant) {
    // Both parts must match within one entry: ("tray", "title") is refused, though "tray" and
    // "title" each appear in some pair.
    return grant.group == group && grant.command == command;
  });
}

}  // namespace morvane
