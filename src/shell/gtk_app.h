#pragma once
// The application on GTK 3 + WebKitGTK 4.1: the App handle of the core, the windows and
// their webviews, the IPC bridge of the main window, the tray, the single-instance guard
// and the event loop with its window and run events.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "app/shell.h"
#include "config/app_config.h"
#include "platform/opener.h"
#include "platform/sidecar.h"
#include "platform/single_instance.h"
#include "shell/exit_signals.h"
#include "shell/ipc_bridge.h"
#include "shell/main_thread.h"
#include "shell/tray_service.h"
#include "shell/window_policy.h"

namespace morvane {

// What the builder collected for the application.
struct ShellParts {
  // The main window's page; a development build passes the development server's.
  PageSource page = kEmbeddedPage;
  std::string invoke_key;
  SecondInstanceHandler on_second_instance;
  std::unique_ptr<SidecarService> sidecar;
  std::unique_ptr<Opener> opener;
  std::unique_ptr<AppState> state;
  CommandHandler commands;
  SetupStep setup;
  WindowEventHandler on_window_event;
};

class GtkApp : public App, public Shell {
 public:
  explicit GtkApp(ShellParts parts);
  ~GtkApp() override;

  // Takes the single-instance guard (a later launch hands over and ends the process
  // here), starts GTK and opens the configured main window.
  Result<void> build(const AppContext& context);

  // Shell
  App& app() override { return *this; }
  [[noreturn]] void run(RunEventHandler on_run_event) override;

  // App
  AppState& state() override { return *parts_.state; }
  void emit(const std::string& event, const nlohmann::ordered_json& payload) override;
  Result<void> emit_to(const std::string& label, const std::string& event,
                       const nlohmann::ordered_json& payload) override;
  bool window_exists(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  Result<void> show_window(const std::string& label) override;
  Result<void> hide_window(const std::string& label) override;
  Result<void> unminimize_window(const std::string& label) override;
  Result<void> focus_window(const std::string& label) override;
  Result<void> create_window(const WebWindowDesc& desc) override;
  Result<void> navigate_window(const std::string& label, const std::string& url) override;
  bool has_default_window_icon() override { return icon_ != nullptr; }
  Result<void> create_tray(const TrayIconDesc& desc) override;
  bool tray_exists(const std::string& id) override;
  Result<void> set_tray_menu(const std::string& id, const TrayMenu& menu) override;
  bool tray_shown() override;
  void request_exit(int code) override;
  void spawn(std::function<void()> task) override;
  void spawn_blocking(std::function<void()> task) override { spawn(std::move(task)); }
  SidecarService& sidecar() override;
  Opener& opener() override { return *parts_.opener; }

 private:
  struct WebWindow {
    GtkApp* app;
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
  };

  void take_single_instance_guard();
  void open_main_window();
  WebWindow* add_window(const std::string& label, WebKitWebView* view, const std::string& title,
                        int width, int height, int min_width, int min_height, bool center,
                        WindowPolicy policy);
  WebWindow* find(const std::string& label);
  // Runs `op` on the window of that label on the GTK thread; an error when there is none.
  Result<void> with_window(const std::string& label, std::function<void(WebWindow&)> op);
  void window_event(WebWindow& window, WindowEvent& event);
  void window_destroyed(WebWindow* window);
  void exit_requested(std::optional<int> code);

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer window);
  static void on_destroy(GtkWidget*, gpointer window);
  static gboolean on_focus(GtkWidget*, GdkEvent* event, gpointer window);
  static void on_close(WebKitWebView*, gpointer window);

  MainThread main_;
  ShellParts parts_;
  RunEventHandler on_run_event_;
  std::unique_ptr<SingleInstanceGuard> guard_;
  std::unique_ptr<ExitSignals> exit_signals_;
  GdkPixbuf* icon_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<IpcBridge> bridge_;
  std::unique_ptr<TrayService> trays_;
  // GTK thread.
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;
  WebKitWebView* main_view_ = nullptr;
  int exit_code_ = 0;
  bool loop_running_ = false;
  bool quit_requested_ = false;
  // The window labels, readable from any thread.
  std::mutex labels_mutex_;
  std::set<std::string> labels_;
};

}  // namespace morvane
