/*
 * GtkApp implements the core's App and Shell on GTK. build takes the single-instance guard,
 * catches the exit signals, starts GTK, the web context, the bridge and the tray, and opens the
 * main window; run then drives the setup step, the Ready event, the GTK main loop and the Exit
 * event, and ends the process. Other threads reach GTK only through main_: window operations are
 * posted and report only a missing label, checked against the mutex-guarded labels_, while
 * creating windows and tray calls wait for their result. windows_ owns each WebWindow, whose
 * pointer is the data of its GTK signal handlers until window_destroyed disconnects them and
 * erases it; when the last window goes, an exit is requested.
 */
#include "shell/gtk_app.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "app/ipc_request.h"
#include "app/run.h"
#include "config/app_config.h"
#include "platform/end_process.h"
#include "shell/menu_downloads.h"
#include "shell/navigation_asks.h"
#include "shell/permission_policy.h"
#include "shell/print_policy.h"
#include "shell/user_input.h"
#include "shell/web_context.h"
#include "shell/web_process_recovery.h"
#include "shell/web_view.h"
#include "shell/window_icon.h"
#include "util/guarded.h"
#include "util/guarded_thread.h"

namespace morvane {
namespace {

std::string no_window(const std::string& label) {
  return fmt::format("no window with the label `{}`", label);
}

}  // namespace

GtkApp::GtkApp(ShellParts parts) : parts_(std::move(parts)) {}

// The signal sources go first, so no signal can call request_exit on an app being torn down; the
// bridge and the trays, which were built from the context and icon, go before those are released.
GtkApp::~GtkApp() {
  exit_signals_.reset();
  bridge_.reset();
  trays_.reset();
  if (web_context_ != nullptr) g_object_unref(web_context_);
  if (icon_ != nullptr) g_object_unref(icon_);
}

Result<void> GtkApp::build(const AppContext& context) {
  // Taken before GTK starts, so a second launch hands over and ends before it opens the display or
  // any window.
  take_single_instance_guard();
  exit_signals_ = std::make_unique<ExitSignals>(*this);
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail("failed to initialize GTK: cannot open the display");
  }
  // When no icon is decoded, no default is set and has_default_window_icon reports false.
  icon_ = decode_window_icon(context.default_window_icon);
  if (icon_ != nullptr) gtk_window_set_default_icon(icon_);
  // show_window only queues the show, so the second callback returns the view before the window
  // appears; main_view_ is null once the main window has been destroyed.
  web_context_ = create_web_context({
      [this](WebKitWebView* view) { return view != nullptr && view == main_view_; },
      [this]() {
        (void)show_window(std::string(kMainWindow.label));
        return main_view_;
      },
  });
  // Built before the main window, whose view is made on the bridge's content manager and then
  // attached to it.
  bridge_ = std::make_unique<IpcBridge>(*this, main_, parts_.commands, parts_.invoke_key,
                                        std::string(parts_.page.origin));
  trays_ = std::make_unique<TrayService>(std::string(kIdentifier), icon_);
  open_main_window();
  return {};
}

void GtkApp::take_single_instance_guard() {
  auto dir = single_instance_dir();
  // Without a directory or a guard the launcher still runs, only without the hand-over to a
  // running instance.
  if (!dir) {
    std::fprintf(stderr, "running without the single-instance guard: %s\n", dir.error().c_str());
    return;
  }
  auto guard = SingleInstanceGuard::acquire(*dir, [this](InstanceMessage message) {
    // The message is carried over to the GTK thread through main_ before the second-instance
    // handler gets its arguments and working directory.
    main_.post([this, message = std::move(message)] {
      if (parts_.on_second_instance) parts_.on_second_instance(*this, message.args, message.cwd);
    });
  });
  if (!guard) {
    std::fprintf(stderr, "running without the single-instance guard: %s\n", guard.error().c_str());
    return;
  }
  if (!*guard) {
    // Another launcher runs: ask it to show itself, and end whether or not it answered.
    (void)notify_running_instance(*dir, current_instance_message());
    end_process_now(0);
  }
  // Kept in the app, so the guard stays held for as long as the app exists.
  guard_ = std::move(*guard);
}

void GtkApp::open_main_window() {
  const WindowConfig& config = kMainWindow;
  // The bridge's content manager gives this page the bridge script.
  WebKitWebView* view = new_web_view(web_context_, bridge_->content_manager());
  main_view_ = view;
  // Only the main window reloads its page at once when its web process ends.
  recover_web_process(view, {/*reload_at_once=*/true, std::string(parts_.page.url)});
  // The control panel keeps to its page's origin and opens no new windows.
  WindowPolicy policy{[origin = std::string(parts_.page.origin)](const NavigationRequest& request) {
    return is_page_uri(request.url, origin);
  }};
  WebWindow* window = add_window(std::string(config.label), view, std::string(config.title),
                                 config.width, config.height, config.min_width, config.min_height,
                                 config.center, std::move(policy));
  // The bridge learns the view and its label before the first load starts.
  bridge_->attach(view, window->label);
  webkit_web_view_load_uri(view, std::string(parts_.page.url).c_str());
  gtk_widget_show_all(GTK_WIDGET(window->window));
  gtk_window_present(window->window);
}

GtkApp::WebWindow* GtkApp::add_window(const std::string& label, WebKitWebView* view,
                                      const std::string& title, int width, int height,
                                      int min_width, int min_height, bool center,
                                      WindowPolicy policy) {
  // The heap address stays fixed as the map changes; the signal handlers below take it as their
  // data.
  auto owned = std::make_unique<WebWindow>();
  WebWindow* window = owned.get();
  window->app = this;
  window->label = label;
  window->view = view;
  window->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // A window group of its own: a modal dialog grabs the input of its group only, and the
  // dialogs WebKit and the shell run for a page (print, save, a file to upload) join the
  // group of the window they are transient for. So a page's dialog holds its own window,
  // while the other window and the tray keep answering.
  GtkWindowGroup* group = gtk_window_group_new();
  gtk_window_group_add_window(group, window->window);
  // The window holds the group, so the local reference is dropped at once.
  g_object_unref(group);
  gtk_window_set_title(window->window, title.c_str());
  gtk_window_set_default_size(window->window, width, height);
  // Hints are set only when a minimum is given; e.g. 0 and 0 leave GTK's own minimum.
  if (min_width > 0 || min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = min_width;
    geometry.min_height = min_height;
    gtk_window_set_geometry_hints(window->window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (center) gtk_window_set_position(window->window, GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(view));

  g_signal_connect(window->window, "delete-event", G_CALLBACK(on_delete), window);
  g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window);
  g_signal_connect(window->window, "focus-in-event", G_CALLBACK(on_focus), window);
  g_signal_connect(window->window, "focus-out-event", G_CALLBACK(on_focus), window);
  track_user_input(view);
  track_user_asks(view);
  guard_printing(view);
  apply_window_policy(view, std::move(policy));
  watch_menu_downloads(view);
  refuse_permission_requests(view);
  g_signal_connect(view, "close", G_CALLBACK(on_close), window);

  // The window goes into windows_ before its label is published, so a thread that sees the label
  // has its posted operation find the window on the GTK thread.
  windows_[label] = std::move(owned);
  std::lock_guard lock(labels_mutex_);
  labels_.insert(label);
  return window;
}

GtkApp::WebWindow* GtkApp::find(const std::string& label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

// Window operations are fire-and-forget for their callers: they are queued for the GTK
// thread, and only a missing window is reported.
Result<void> GtkApp::with_window(const std::string& label, std::function<void(WebWindow&)> op) {
  // The label is checked now, on the caller's thread, and again when the op runs, since the window
  // may be destroyed in between; then the op is dropped without a report.
  if (!window_exists(label)) return fail(no_window(label));
  main_.post([this, label, op = std::move(op)] {
    if (WebWindow* window = find(label)) op(*window);
  });
  return {};
}

void GtkApp::window_event(WebWindow& window, WindowEvent& event) {
  if (!parts_.on_window_event) return;
  // run_guarded keeps a fault of the handler from escaping into the GTK signal emission.
  run_guarded("the window event handler",
              [&] { parts_.on_window_event(*this, window.label, event); });
}

void GtkApp::window_destroyed(WebWindow* window) {
  // Disconnected first, so no later signal of the view or window reaches the WebWindow freed
  // below.
  g_signal_handlers_disconnect_by_data(window->view, window);
  g_signal_handlers_disconnect_by_data(window->window, window);
  std::string label = window->label;
  if (window->view == main_view_) main_view_ = nullptr;
  {
    std::lock_guard lock(labels_mutex_);
    // The label goes before the Destroyed event, so handlers already see the window as gone; the
    // WebWindow itself lives until after the event.
    labels_.erase(label);
  }
  WindowEvent event{WindowEvent::Kind::Destroyed, false};
  window_event(*window, event);
  windows_.erase(label);
  // No code: the exit code becomes 0 unless a run event handler prevents the exit.
  if (windows_.empty()) exit_requested(std::nullopt);
}

gboolean GtkApp::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  WindowEvent event{WindowEvent::Kind::CloseRequested, false};
  window->app->window_event(*window, event);
  // TRUE stops GTK from destroying the window.
  return event.prevent_close;
}

void GtkApp::on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  window->app->window_destroyed(window);
}

gboolean GtkApp::on_focus(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  WindowEvent focus{
      event->focus_change.in ? WindowEvent::Kind::Focused : WindowEvent::Kind::Unfocused, false};
  window->app->window_event(*window, focus);
  // FALSE lets GTK's own focus handling run as well.
  return FALSE;
}

// The page called window.close(): the same as the window's close button.
void GtkApp::on_close(WebKitWebView*, gpointer data) {
  auto* window = static_cast<WebWindow*>(data);
  WindowEvent event{WindowEvent::Kind::CloseRequested, false};
  window->app->window_event(*window, event);
  // The destroy reaches on_destroy and window_destroyed, as a close by the window manager does.
  if (!event.prevent_close) gtk_widget_destroy(GTK_WIDGET(window->window));
}

void GtkApp::run(RunEventHandler on_run_event) {
  on_run_event_ = std::move(on_run_event);
  if (parts_.setup) {
    if (auto done = parts_.setup(*this); !done) fail_startup(done.error());
  }
  RunEvent ready{RunEvent::Kind::Ready, std::nullopt, false};
  on_run_event_(*this, ready);
  // An exit accepted before the loop runs cannot use gtk_main_quit, so it set quit_requested_ and
  // the loop is skipped.
  if (!quit_requested_) {
    loop_running_ = true;
    gtk_main();
    loop_running_ = false;
  }
  RunEvent exit{RunEvent::Kind::Exit, exit_code_, false};
  on_run_event_(*this, exit);
  // The process ends here with the code, so run never returns.
  end_process_now(exit_code_);
}

// The handler may set prevent_exit; otherwise e.g. request_exit(3) makes exit_code_ 3 and a
// missing code makes it 0.
void GtkApp::exit_requested(std::optional<int> code) {
  RunEvent event{RunEvent::Kind::ExitRequested, code, false};
  if (on_run_event_) run_guarded("the run event handler", [&] { on_run_event_(*this, event); });
  if (event.prevent_exit) return;
  exit_code_ = code.value_or(0);
  if (loop_running_) {
    gtk_main_quit();
  } else {
    quit_requested_ = true;
  }
}

void GtkApp::emit(const std::string& event, const nlohmann::ordered_json& payload) {
  // The lambda holds its own copies of the name and payload, as the post outlives the caller's
  // arguments.
  main_.post([this, event, payload] { bridge_->emit(event, payload); });
}

Result<void> GtkApp::emit_to(const std::string& label, const std::string& event,
                             const nlohmann::ordered_json& payload) {
  if (!window_exists(label)) return fail(no_window(label));
  // Only the main window's page has the bridge, and with it listeners.
  if (label == kMainWindow.label) emit(event, payload);
  return {};
}

bool GtkApp::window_exists(const std::string& label) {
  // labels_ answers from any thread without a round trip to the GTK thread.
  std::lock_guard lock(labels_mutex_);
  return labels_.count(label) > 0;
}

std::vector<std::string> GtkApp::window_labels() {
  std::lock_guard lock(labels_mutex_);
  return {labels_.begin(), labels_.end()};
}

Result<void> GtkApp::show_window(const std::string& label) {
  return with_window(label, [](WebWindow& w) { gtk_widget_show(GTK_WIDGET(w.window)); });
}

Result<void> GtkApp::hide_window(const std::string& label) {
  return with_window(label, [](WebWindow& w) {
    gtk_widget_hide(GTK_WIDGET(w.window));
    // The exit step hides the windows after the event loop has ended and then waits: the
    // request must reach the display now, not at the next loop iteration.
    gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(w.window)));
  });
}

Result<void> GtkApp::unminimize_window(const std::string& label) {
  return with_window(label, [](WebWindow& w) { gtk_window_deiconify(w.window); });
}

Result<void> GtkApp::focus_window(const std::string& label) {
  return with_window(label, [](WebWindow& w) {
    reload_if_ended(w.view);
    gtk_window_present(w.window);
  });
}

Result<void> GtkApp::create_window(const WebWindowDesc& desc) {
  // main_.call waits for the result, so the references captured stay valid; running on the GTK
  // thread, the duplicate check and the insertion cannot interleave with another creation.
  return main_.call<Result<void>>([&]() -> Result<void> {
    if (find(desc.label)) {
      return fail(fmt::format("a window with the label `{}` already exists", desc.label));
    }
    // A content manager of its own: no bridge, only the window's initialization script.
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    if (!desc.init_script.empty()) {
      WebKitUserScript* script =
          webkit_user_script_new(desc.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(manager, script);
      webkit_user_script_unref(script);
    }
    WebKitWebView* view = new_web_view(web_context_, manager);
    g_object_unref(manager);
    // The server's page is not reloaded by itself: it may be what ends its process.
    recover_web_process(view, {});
    // Every navigation before the window's handler (none: every navigation goes on).
    WindowPolicy policy{[judge = desc.on_navigation](const NavigationRequest& request) {
      return !judge || judge(request) == NavigationVerdict::Allow;
    }};
    WebWindow* window = add_window(desc.label, view, desc.title, desc.width, desc.height,
                                   desc.min_width, desc.min_height, desc.center, std::move(policy));
    gtk_widget_show_all(GTK_WIDGET(window->window));
    gtk_window_present(window->window);
    webkit_web_view_load_uri(view, desc.url.c_str());
    return {};
  });
}

Result<void> GtkApp::navigate_window(const std::string& label, const std::string& url) {
  return with_window(label, [url](WebWindow& w) { webkit_web_view_load_uri(w.view, url.c_str()); });
}

Result<void> GtkApp::create_tray(const TrayIconDesc& desc) {
  // Tray calls wait for the GTK thread and return its result.
  return main_.call<Result<void>>([&] { return trays_->create(desc); });
}

bool GtkApp::tray_exists(const std::string& id) {
  return main_.call<bool>([&] { return trays_->exists(id); });
}

Result<void> GtkApp::set_tray_menu(const std::string& id, const TrayMenu& menu) {
  return main_.call<Result<void>>([&] { return trays_->set_menu(id, menu); });
}

bool GtkApp::tray_shown() {
  // trays_ is null before build creates it and after the destructor resets it; then the tray
  // counts as not shown.
  return main_.call<bool>([&] { return trays_ && trays_->shown(); });
}

void GtkApp::request_exit(int code) {
  // Posted, so a signal handler or another thread reaches exit_requested only on the GTK thread.
  main_.post([this, code] { exit_requested(code); });
}

// Detached: nothing waits for the task, and the process may end while it still runs.
void GtkApp::spawn(std::function<void()> task) { start_thread("task", std::move(task)).detach(); }

SidecarService& GtkApp::sidecar() {
  // A logic error when the builder was given no sidecar service.
  if (!parts_.sidecar) throw std::logic_error("the sidecar-process service is not available");
  return *parts_.sidecar;
}

}  // namespace morvane
