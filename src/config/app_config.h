#pragma once
// The launcher's built-in configuration: fixed when the program is built, never read from
// a file at run time. The shell takes the window, the page origin and the policy from here.

#include <array>
#include <cstdint>
#include <string_view>

namespace morvane {

// Identity.
inline constexpr std::string_view kProductName = "Morvane";
inline constexpr std::string_view kIdentifier = "app.morvane.desktop";
inline constexpr std::string_view kPackageName = "morvane-desktop";
inline constexpr std::string_view kPackageDescription = "Morvane Desktop";
inline constexpr std::string_view kPackageAuthors = "Morvane";
inline constexpr std::string_view kPackageDisplayName = kProductName;

// The version as a semantic version and its text form, reported wherever a version is.
struct SemanticVersion {
  std::uint64_t major;
  std::uint64_t minor;
  std::uint64_t patch;
  std::string_view pre_release;     // empty when none
  std::string_view build_metadata;  // empty when none
};

// "major.minor.patch[-pre-release][+build metadata]" read when the program is compiled: a
// text of another form does not compile.
constexpr SemanticVersion parse_semantic_version(std::string_view text) {
  std::uint64_t numbers[3] = {0, 0, 0};
  std::size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      numbers[part] = numbers[part] * 10 + static_cast<std::uint64_t>(text[at++] - '0');
    }
    if (at == start) throw "a version part is not a number";
    if (part < 2 && (at == text.size() || text[at++] != '.')) throw "a version needs three parts";
  }
  std::string_view rest = text.substr(at);
  std::string_view build;
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
  }
  if (!rest.empty() && rest.front() != '-') throw "a pre-release starts with '-'";
  return {numbers[0], numbers[1], numbers[2], rest.empty() ? rest : rest.substr(1), build};
}

// The one place the version is written.
inline constexpr std::string_view kAppVersion = "0.1.0-beta.2";
inline constexpr SemanticVersion kAppSemanticVersion = parse_semantic_version(kAppVersion);

// The one configured window. Values other than title, sizes and centring are the usual
// defaults of a desktop webview window, written out so the shell need not guess them.
struct WindowConfig {
  std::string_view label;
  std::string_view page;  // the asset the window shows, below the page origin
  std::string_view title;
  int width;
  int height;
  int min_width;
  int min_height;
  bool center;
  bool visible;
  bool focused;
  bool resizable;
  bool maximizable;
  bool minimizable;
  bool closable;
  bool decorated;
  bool shadow;
  bool fullscreen;
  bool maximized;
  bool transparent;
  bool always_on_top;
  bool always_on_bottom;
  bool visible_on_all_workspaces;
  bool skip_taskbar;
  bool content_protected;
  bool drag_drop_enabled;
  bool accelerator_keys;
  bool link_preview;
  bool autofill;
  bool zoom_hotkeys;
  bool browser_extensions;
  bool incognito;
  bool javascript;
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .page = "index.html",
    .title = "Morvane Desktop",
    .width = 460,
    .height = 640,
    .min_width = 420,
    .min_height = 600,
    .center = true,
    .visible = true,
    .focused = true,
    .resizable = true,
    .maximizable = true,
    .minimizable = true,
    .closable = true,
    .decorated = true,
    .shadow = true,
    .fullscreen = false,
    .maximized = false,
    .transparent = false,
    .always_on_top = false,
    .always_on_bottom = false,
    .visible_on_all_workspaces = false,
    .skip_taskbar = false,
    .content_protected = false,
    .drag_drop_enabled = true,
    .accelerator_keys = true,
    .link_preview = true,
    .autofill = true,
    .zoom_hotkeys = false,
    .browser_extensions = false,
    .incognito = false,
    .javascript = true,
};

// The page is served from a custom scheme of our own, registered as secure and
// CORS-enabled; this origin is the only one the IPC bridge answers.
inline constexpr std::string_view kPageScheme = "morvane";
inline constexpr std::string_view kPageHost = "localhost";
inline constexpr std::string_view kPageOrigin = "morvane://localhost";
inline constexpr std::string_view kMainPageUrl = "morvane://localhost/index.html";

// Where the main window's page comes from: the address it loads first and the one origin
// it may show and the bridge answers. Which one a launcher uses is fixed when it is built
// (src/main.cpp); nothing at run time can choose.
struct PageSource {
  std::string_view origin;
  std::string_view url;
};
// Every ordinary build: the embedded page on our own scheme.
inline constexpr PageSource kEmbeddedPage{kPageOrigin, kMainPageUrl};
// A development build (CMake option MORVANE_DEV_PAGE): the page's development server,
// `npm run dev` in ui/ (port fixed in ui/vite.config.ts).
inline constexpr PageSource kDevServerPage{"http://localhost:1420", "http://localhost:1420/"};

// The configured content security policy. It has no script-src of its own: serving a
// page adds one with 'self' and the hashes of the page's scripts.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src ipc: morvane://localhost";

// Icons packaged with the launcher, relative to the source tree.
inline constexpr std::array<std::string_view, 5> kBundleIcons{
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
    "icons/icon.ico"};
// Companion programs placed beside the launcher.
inline constexpr std::array<std::string_view, 1> kBundleExternalBins{"binaries/mvctl"};

// The maker's sites the page may open: home, documentation, marketplace, cloud service.
// Each is the https scheme and a host, no path, no trailing "/". The cloud service site is
// also the base of the cloud sign-up link.
inline constexpr std::array<std::string_view, 4> kLinkAllowList{
    "https://morvane.app", "https://docs.morvane.app", "https://market.morvane.app",
    "https://cloud.morvane.app"};
inline constexpr std::string_view kCloudSite = kLinkAllowList[3];
inline constexpr std::string_view kCloudSignUpQuery =
    "/?utm_source=morvane_desktop&utm_medium=app&utm_campaign=desktop_beta";

// The built-in shell commands a page may call. Group names: "app", "event", "image",
// "menu", "path", "resources", "tray", "webview", "window"; command names in snake_case
// (for example "event" / "emit_to", "window" / "inner_size"). Only the window labelled
// "main" showing the locally served page gets a grant; everything outside the granted
// table is refused.
bool builtin_command_granted(std::string_view group, std::string_view command,
                             std::string_view window_label, bool locally_served_page);

}  // namespace morvane
