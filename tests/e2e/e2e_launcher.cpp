// The launcher as built, plus a few commands that only end-to-end tests have: they let a
// test emit an event from the launcher, close the main window as its close button does,
// read the window's state, trigger an operation as the tray does, run a script in another
// window's page and end the launcher. The product binary has none of them.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "app/run.h"
#include "commands/dispatcher.h"
#include "commands/lifecycle_trigger.h"
#include "commands/null_or_error.h"
#include "config/app_config.h"
#include "shell/gtk_shell.h"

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
  g_idle_add(
      +[](gpointer data) -> gboolean {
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

// Runs a script in the page of the window with that title; its JSON-encoded result, or
// null when there is no such window or the script fails.
IpcValue evaluate_in_window(const std::string& title, const std::string& script) {
  auto result = std::make_shared<std::promise<IpcValue>>();
  auto future = result->get_future();
  on_gtk_thread<bool>([&] {
    GtkWindow* window = window_titled(title);
    GtkWidget* child = window ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
    if (child == nullptr || !WEBKIT_IS_WEB_VIEW(child)) {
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
  if (name == "e2e_exit") {
    auto code = payload.value.find("code");
    app.request_exit(code != payload.value.end() && code->is_number_integer() ? code->get<int>()
                                                                              : 0);
    reply(IpcValue(nullptr));
    return true;
  }
  return morvane::dispatch_command(app, name, payload, std::move(reply));
}

}  // namespace

int main() { morvane::run(morvane::make_gtk_shell, e2e_commands); }
