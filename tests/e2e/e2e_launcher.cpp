// The launcher as built, plus a few commands that only end-to-end tests have: they let a
// test emit an event from the launcher, close the main window as its close button does,
// read the window's state, trigger an operation as the tray does, run a script in another
// window's page, see the open dialogs and answer one as the user does, press the user's
// pointer buttons and keys in a window (a click, a context menu and its items), and end
// the launcher. The product binary has none of them. A test may also send them (and the
// launcher's own commands) through a socket of its own instead of the page's bridge.

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "commands/dispatcher.h"
#include "commands/lifecycle_trigger.h"
#include "commands/null_or_error.h"
#include "config/app_config.h"
#include "shell/gtk_shell.h"
#include "shell/thread_hand_off.h"

namespace {

using morvane::App;
using morvane::IpcPayload;
using morvane::IpcReply;
using morvane::IpcValue;

// Runs `work` on the GTK thread and waits for it.
template <class T>
T on_gtk_thread(std::function<T()> work) {
  std::promise<T> promise;
  auto future = promise.get_future();
  auto* job = new std::function<void()>([&] { promise.set_value(work()); });
  morvane::announce_hand_off(job);
  g_idle_add(
      +[](gpointer data) -> gboolean {
        morvane::accept_hand_off(data);
        auto* fn = static_cast<std::function<void()>*>(data);
        (*fn)();
        delete fn;
        return G_SOURCE_REMOVE;
      },
      job);
  return future.get();
}

GtkWindow* window_titled(std::string_view wanted) {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* it = windows; it != nullptr; it = it->next) {
    auto* window = GTK_WINDOW(it->data);
    const char* title = gtk_window_get_title(window);
    if (title != nullptr && wanted == title) found = window;
  }
  g_list_free(windows);
  return found;
}

GtkWindow* main_window() { return window_titled(morvane::kMainWindow.title); }

// The webview of the window with that title, or null.
GtkWidget* webview_titled(const std::string& title) {
  GtkWindow* window = window_titled(title);
  GtkWidget* view = window ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
  return view != nullptr && WEBKIT_IS_WEB_VIEW(view) ? view : nullptr;
}

// Runs a script in the page of the window with that title; its JSON-encoded result, or
// null when there is no such window or the script fails.
IpcValue evaluate_in_window(const std::string& title, const std::string& script) {
  auto result = std::make_shared<std::promise<IpcValue>>();
  auto future = result->get_future();
  on_gtk_thread<bool>([&] {
    GtkWidget* child = webview_titled(title);
    if (child == nullptr) {
      result->set_value(nullptr);
      return true;
    }
    const std::string wrapped = "return JSON.stringify(await (async () => {" + script + "})());";
    webkit_web_view_call_async_javascript_function(
        WEBKIT_WEB_VIEW(child), wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* done, gpointer data) {
          auto* promise = static_cast<std::shared_ptr<std::promise<IpcValue>>*>(data);
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), done, nullptr);
          IpcValue out = nullptr;
          if (value != nullptr && jsc_value_is_string(value)) {
            char* text = jsc_value_to_string(value);
            out = IpcValue::parse(text, nullptr, false);
            g_free(text);
          }
          if (value != nullptr) g_object_unref(value);
          (*promise)->set_value(std::move(out));
          delete promise;
        },
        new std::shared_ptr<std::promise<IpcValue>>(result));
    return true;
  });
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return nullptr;
  return future.get();
}

// The dialogs on screen: a file chooser (the save dialog of a download)
// with its title, folder and file name, a print dialog with its title, or a message (the
// chooser's overwrite question) with its text.
std::vector<GtkDialog*> open_dialogs() {
  std::vector<GtkDialog*> dialogs;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    if (GTK_IS_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
      dialogs.push_back(GTK_DIALOG(it->data));
    }
  }
  g_list_free(windows);
  return dialogs;
}

IpcValue describe(GtkDialog* dialog) {
  auto text = [](char* owned) {
    std::string out = owned != nullptr ? owned : "";
    g_free(owned);
    return out;
  };
  const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
  if (GTK_IS_FILE_CHOOSER(dialog)) {
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    return IpcValue{{"kind", "file-chooser"},
                    {"title", title != nullptr ? title : ""},
                    {"folder", text(gtk_file_chooser_get_current_folder(chooser))},
                    {"name", text(gtk_file_chooser_get_current_name(chooser))},
                    {"overwrite_confirmation",
                     static_cast<bool>(gtk_file_chooser_get_do_overwrite_confirmation(chooser))}};
  }
  // GTK's print dialog (its header is not part of GTK's own).
  if (std::string_view(G_OBJECT_TYPE_NAME(dialog)) == "GtkPrintUnixDialog") {
    return IpcValue{{"kind", "print"}, {"title", title != nullptr ? title : ""}};
  }
  char* message = nullptr;
  if (GTK_IS_MESSAGE_DIALOG(dialog)) g_object_get(dialog, "text", &message, nullptr);
  return IpcValue{{"kind", "message"}, {"text", text(message)}};
}

// Answers a dialog of that kind as the user does: in a chooser, the whole path typed into
// its name field, then a click on the accept or cancel button. The click is only posted:
// the chooser may ask its overwrite question in a loop of its own, which a later command
// answers.
bool answer_dialog(const std::string& kind, const std::string& path, bool accept) {
  return on_gtk_thread<bool>([&] {
    for (GtkDialog* dialog : open_dialogs()) {
      if (describe(dialog)["kind"] != kind) continue;
      if (!path.empty() && GTK_IS_FILE_CHOOSER(dialog)) {
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), path.c_str());
      }
      GtkWidget* button = gtk_dialog_get_widget_for_response(
          dialog, accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
      if (button == nullptr) return false;
      g_idle_add(
          +[](gpointer widget) -> gboolean {
            gtk_button_clicked(GTK_BUTTON(widget));
            g_object_unref(widget);
            return G_SOURCE_REMOVE;
          },
          g_object_ref(button));
      return true;
    }
    return false;
  });
}

// The X display the launcher's windows are on.
Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

// Brings the window above the others and gives it the keyboard, as a user's click on it
// would: the input that follows goes to it. There is no window manager on the test
// display, so GDK asks the X server directly.
void bring_forward(GtkWindow* window) {
  GdkWindow* toplevel = gtk_widget_get_window(GTK_WIDGET(window));
  gdk_window_raise(toplevel);
  gdk_window_focus(toplevel, GDK_CURRENT_TIME);
  XSync(x_display(), False);
}

// Moves the pointer to (x, y) of the screen and clicks the button there, through the X
// server's XTEST extension.
void click_on_screen(int x, int y, unsigned button) {
  Display* display = x_display();
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XSync(display, False);
}

// Clicks a pointer button at (x, y) of the page in the window with that title through the
// X server's XTEST extension: the input reaches GTK, WebKit and the launcher as a user's
// does, through the display, with the server's time stamps. Not waited for: the events
// come in with the display's others.
bool press_button(const std::string& title, double x, double y, guint button) {
  return on_gtk_thread<bool>([&] {
    GtkWidget* view = webview_titled(title);
    if (view == nullptr) return false;
    bring_forward(GTK_WINDOW(gtk_widget_get_toplevel(view)));
    int root_x = 0, root_y = 0;
    gdk_window_get_root_coords(gtk_widget_get_window(view), static_cast<int>(x),
                               static_cast<int>(y), &root_x, &root_y);
    click_on_screen(root_x, root_y, button);
    return true;
  });
}

// Presses and releases the key with that name ("Return", "Escape", "a", ...) in the
// window with that title, through XTEST as above.
bool press_key(const std::string& title, const std::string& name) {
  return on_gtk_thread<bool>([&] {
    GtkWindow* window = window_titled(title);
    const KeySym keysym = XStringToKeysym(name.c_str());
    Display* display = x_display();
    const KeyCode keycode = keysym != NoSymbol ? XKeysymToKeycode(display, keysym) : 0;
    if (window == nullptr || keycode == 0) return false;
    bring_forward(window);
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XSync(display, False);
    return true;
  });
}

// The webview's context menu on screen, if one is open.
GtkMenuShell* open_context_menu() {
  GtkMenuShell* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* it = windows; it != nullptr; it = it->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(it->data));
    if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_visible(child) &&
        WEBKIT_IS_WEB_VIEW(gtk_menu_get_attach_widget(GTK_MENU(child)))) {
      found = GTK_MENU_SHELL(child);
    }
  }
  g_list_free(windows);
  return found;
}

// An item's label as the user reads it, without its mnemonic's underscore.
std::string label_of(GtkWidget* item) {
  const char* label = GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_label(GTK_MENU_ITEM(item)) : "";
  std::string out;
  for (const char* c = label != nullptr ? label : ""; *c != '\0'; ++c) {
    if (*c != '_') out += *c;
  }
  return out;
}

// The labels of the open context menu's items (separators left out), or null.
IpcValue context_menu_labels() {
  return on_gtk_thread<IpcValue>([] {
    GtkMenuShell* menu = open_context_menu();
    if (menu == nullptr) return IpcValue(nullptr);
    IpcValue labels = IpcValue::array();
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* it = items; it != nullptr; it = it->next) {
      std::string label = label_of(GTK_WIDGET(it->data));
      if (!label.empty()) labels.push_back(label);
    }
    g_list_free(items);
    return labels;
  });
}

// Picks the item with that label with a click of the pointer on it, through XTEST as
// above: the menu closes and the item acts.
bool pick_menu_item(const std::string& label) {
  return on_gtk_thread<bool>([&] {
    GtkMenuShell* menu = open_context_menu();
    if (menu == nullptr) return false;
    GtkWidget* picked = nullptr;
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* it = items; it != nullptr && picked == nullptr; it = it->next) {
      if (label_of(GTK_WIDGET(it->data)) == label) picked = GTK_WIDGET(it->data);
    }
    g_list_free(items);
    if (picked == nullptr) return false;
    GtkAllocation box;
    gtk_widget_get_allocation(picked, &box);
    int root_x = 0, root_y = 0;
    gdk_window_get_root_coords(gtk_widget_get_window(picked), box.x + box.width / 2,
                               box.y + box.height / 2, &root_x, &root_y);
    click_on_screen(root_x, root_y, Button1);
    return true;
  });
}

std::string text_arg(const IpcPayload& payload, const char* key) {
  auto it = payload.value.find(key);
  return it != payload.value.end() && it->is_string() ? it->get<std::string>() : "";
}

bool e2e_commands(App& app, const std::string& name, const IpcPayload& payload, IpcReply reply) {
  if (name == "e2e_emit") {
    auto payload_it = payload.value.find("payload");
    app.emit(text_arg(payload, "event"),
             payload_it != payload.value.end() ? *payload_it : nlohmann::json(nullptr));
    reply(IpcValue(nullptr));
    return true;
  }
  if (name == "e2e_close_main") {
    on_gtk_thread<bool>([] {
      if (GtkWindow* window = main_window()) gtk_window_close(window);
      return true;
    });
    reply(IpcValue(nullptr));
    return true;
  }
  if (name == "e2e_main_window") {
    reply(on_gtk_thread<IpcValue>([] {
      GtkWindow* window = main_window();
      if (window == nullptr) return IpcValue(nullptr);
      int width = 0, height = 0;
      gtk_window_get_size(window, &width, &height);
      return IpcValue{{"visible", static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window)))},
                      {"width", width},
                      {"height", height}};
    }));
    return true;
  }
  if (name == "e2e_trigger") {
    reply(morvane::null_or_error(
        morvane::trigger_action(app, text_arg(payload, "operation"), text_arg(payload, "source"))));
    return true;
  }
  if (name == "e2e_eval") {
    reply(evaluate_in_window(text_arg(payload, "title"), text_arg(payload, "script")));
    return true;
  }
  if (name == "e2e_dialogs") {
    reply(on_gtk_thread<IpcValue>([] {
      IpcValue list = IpcValue::array();
      for (GtkDialog* dialog : open_dialogs()) list.push_back(describe(dialog));
      return list;
    }));
    return true;
  }
  if (name == "e2e_answer_dialog") {
    bool answered = answer_dialog(text_arg(payload, "kind"), text_arg(payload, "path"),
                                  text_arg(payload, "button") == "accept");
    reply(IpcValue(answered));
    return true;
  }
  // A click of the user's pointer: "right" clicks the right button (a context menu opens),
  // any other value the left one.
  if (name == "e2e_press_button") {
    auto number = [&](const char* key) {
      auto it = payload.value.find(key);
      return it != payload.value.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    const bool right = text_arg(payload, "button") == "right";
    reply(IpcValue(press_button(text_arg(payload, "title"), number("x"), number("y"),
                                right ? GDK_BUTTON_SECONDARY : GDK_BUTTON_PRIMARY)));
    return true;
  }
  if (name == "e2e_press_key") {
    reply(IpcValue(press_key(text_arg(payload, "title"), text_arg(payload, "key"))));
    return true;
  }
  if (name == "e2e_context_menu") {
    reply(context_menu_labels());
    return true;
  }
  if (name == "e2e_pick_menu_item") {
    reply(IpcValue(pick_menu_item(text_arg(payload, "label"))));
    return true;
  }
  // The dashboard window at the server's address, outside WebDriver's reach: WebKit
  // leaves a page's print out under automation.
  if (name == "e2e_exit") {
    auto code = payload.value.find("code");
    app.request_exit(code != payload.value.end() && code->is_number_integer() ? code->get<int>()
                                                                              : 0);
    reply(IpcValue(nullptr));
    return true;
  }
  return morvane::dispatch_command(app, name, payload, std::move(reply));
}

// ---------------------------------------------------------------------------
// The commands without the page: WebKitWebDriver ends its session as soon as a page it
// drives loses its web process, so the tests of that start the launcher by themselves and
// send commands through the Unix socket that MORVANE_E2E_CONTROL names: one JSON line
// {"cmd", "args"} per connection, answered by one line {"ok": value} or {"error": text}.

std::string answer_line(App& app, const std::string& line) {
  IpcValue answer = IpcValue::object();
  auto request = nlohmann::json::parse(line, nullptr, false);
  if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
    answer["error"] = "malformed control request";
    return answer.dump() + "\n";
  }
  auto done = std::make_shared<std::promise<morvane::Result<IpcValue>>>();
  auto future = done->get_future();
  morvane::IpcPayload payload(request.value("args", nlohmann::json::object()));
  bool handled = e2e_commands(
      app, request["cmd"].get<std::string>(), payload,
      [done](morvane::Result<IpcValue> result) { done->set_value(std::move(result)); });
  if (!handled || future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    answer["error"] = "no answer";
  } else if (auto result = future.get()) {
    answer["ok"] = *result;
  } else {
    answer["error"] = result.error();
  }
  return answer.dump() + "\n";
}

void answer_connection(App& app, int fd) {
  std::string line;
  char chunk[4096];
  for (ssize_t got;
       line.find('\n') == std::string::npos && (got = read(fd, chunk, sizeof chunk)) > 0;) {
    line.append(chunk, static_cast<size_t>(got));
  }
  std::string out = answer_line(app, line.substr(0, line.find('\n')));
  for (size_t sent = 0; sent < out.size();) {
    ssize_t wrote = write(fd, out.data() + sent, out.size() - sent);
    if (wrote <= 0) break;
    sent += static_cast<size_t>(wrote);
  }
  close(fd);
}

void serve_control(App& app, const std::string& path) {
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  unlink(path.c_str());
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0) {
    std::fprintf(stderr, "no control socket at %s: %s\n", path.c_str(), std::strerror(errno));
    return;
  }
  std::thread([&app, listener] {
    for (;;) {
      int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        std::thread(answer_connection, std::ref(app), fd).detach();
      } else if (errno != EINTR && errno != ECONNABORTED) {
        return;
      }
    }
  }).detach();
}

// The shell as built, its setup step first opening the control socket when one is named.
class ControlledBuilder : public morvane::ShellBuilder {
 public:
  explicit ControlledBuilder(std::unique_ptr<ShellBuilder> shell) : shell_(std::move(shell)) {}
  void single_instance(morvane::SecondInstanceHandler handler) override {
    shell_->single_instance(std::move(handler));
  }
  void sidecar(std::unique_ptr<morvane::SidecarService> service) override {
    shell_->sidecar(std::move(service));
  }
  void opener(std::unique_ptr<morvane::Opener> service) override {
    shell_->opener(std::move(service));
  }
  void manage(std::unique_ptr<morvane::AppState> state) override {
    shell_->manage(std::move(state));
  }
  void invoke_handler(morvane::CommandHandler handler) override {
    shell_->invoke_handler(std::move(handler));
  }
  void setup(morvane::SetupStep step) override {
    shell_->setup([step = std::move(step)](App& app) {
      if (const char* path = std::getenv("MORVANE_E2E_CONTROL"); path != nullptr && *path) {
        serve_control(app, path);
      }
      return step(app);
    });
  }
  void on_window_event(morvane::WindowEventHandler handler) override {
    shell_->on_window_event(std::move(handler));
  }
  morvane::Result<std::unique_ptr<morvane::Shell>> build(morvane::AppContext context) override {
    return shell_->build(std::move(context));
  }

 private:
  std::unique_ptr<ShellBuilder> shell_;
};

}  // namespace

int main() {
  morvane::run([] { return std::make_unique<ControlledBuilder>(morvane::make_gtk_shell()); },
               e2e_commands);
}
