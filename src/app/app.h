#pragma once
// The application handle: everything the core needs of the shell that runs it.
// The GTK/WebKitGTK shell implements it (src/shell); tests use tests/support/fake_app.h.
// Every method may be called from any thread; the shell marshals to the GTK thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "app/user_gesture.h"
#include "util/result.h"

namespace morvane {

class SidecarService;
class Opener;

// One entry of the tray menu: an item with its id and text, or a separator.
struct TrayMenuEntry {
  std::string id;  // empty for a separator
  std::string text;
  bool separator = false;
};
using TrayMenu = std::vector<TrayMenuEntry>;

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Down, Up };
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};

struct TrayIconDesc {
  std::string id;
  std::string tooltip;
  TrayMenu menu;
  bool menu_on_left_click = false;
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void(const TrayIconEvent&)> on_icon;
};

// What a navigation handler answers for one navigation of a window it guards.
enum class NavigationVerdict { Allow, Deny };

// One navigation of a window's page, as its navigation handler sees it.
struct NavigationRequest {
  std::string url;
  // What the user's input that started it may still buy: the gesture of the click or key
  // that started it, or the user's ask that a redirect of it carries on (see
  // app/user_asks.h); empty when a script, a frame or a timer started it by itself.
  Consent consent{};

  // Spends the user's input on what the navigation starts outside the window: true at
  // most once per input.
  bool spend_gesture() const { return consent.spend(); }
};

// A window created in code (the dashboard); the main window comes from the built-in
// configuration.
struct WebWindowDesc {
  std::string label;
  std::string title;
  std::string url;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
  bool center = true;
  // Runs at document start in the top frame, before the page's own scripts.
  std::string init_script;
  // Judges every navigation of the window's webview before anything loads, and each
  // new-window request (which loads nothing in the window, whatever the answer); called on
  // the GTK thread.
  std::function<NavigationVerdict(const NavigationRequest&)> on_navigation;
};

class App {
 public:
  virtual ~App() = default;

  virtual AppState& state() = 0;

  // Events. "To every webview": the shell delivers them only to the control panel's
  // page, the one webview that has the bridge. Failures are ignored by callers.
  virtual void emit(const std::string& event, const nlohmann::ordered_json& payload) = 0;
  virtual Result<void> emit_to(const std::string& label, const std::string& event,
                               const nlohmann::ordered_json& payload) = 0;

  // Windows by label.
  virtual bool window_exists(const std::string& label) = 0;
  virtual std::vector<std::string> window_labels() = 0;
  virtual Result<void> show_window(const std::string& label) = 0;
  virtual Result<void> hide_window(const std::string& label) = 0;
  virtual Result<void> unminimize_window(const std::string& label) = 0;
  virtual Result<void> focus_window(const std::string& label) = 0;
  virtual Result<void> create_window(const WebWindowDesc& desc) = 0;
  virtual Result<void> navigate_window(const std::string& label, const std::string& url) = 0;

  // Tray.
  virtual bool has_default_window_icon() = 0;
  virtual Result<void> create_tray(const TrayIconDesc& desc) = 0;
  virtual bool tray_exists(const std::string& id) = 0;
  virtual Result<void> set_tray_menu(const std::string& id, const TrayMenu& menu) = 0;
  // Whether the desktop shows a tray icon of the launcher now (a panel has taken it).
  virtual bool tray_shown() = 0;

  // Asks the event loop to end with this exit code; the run events follow.
  virtual void request_exit(int code) = 0;

  // Detached tasks: workers of the "async runtime" and its blocking pool.
  virtual void spawn(std::function<void()> task) = 0;
  virtual void spawn_blocking(std::function<void()> task) = 0;

  // Services.
  virtual SidecarService& sidecar() = 0;
  virtual Opener& opener() = 0;
};

}  // namespace morvane
