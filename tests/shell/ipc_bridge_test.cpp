// The IPC bridge on a real webview: events from the launcher reach the page's listeners,
// and the process then ends normally, so that the sanitizer build's leak check sees
// whatever an event left behind.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "config/app_config.h"
#include "fake_app.h"
#include "main_loop_helpers.h"
#include "recording_http_server.h"
#include "scoped_env.h"
#include "shell/gobject_ptr.h"
#include "shell/ipc_bridge.h"
#include "shell/web_view.h"
#include "temp_dir.h"

namespace morvane {
namespace {

using testing::pump_until;

// Collects the payloads of "op-log" in window.received; the title says how many there are,
// after "listening" once the listener is registered.
constexpr const char* kPage = R"html(<!doctype html><html><body><script>
window.received = [];
window.__MORVANE_IPC__.listen("op-log", (payload) => {
  window.received.push(payload);
  document.title = String(window.received.length);
}).then(() => { document.title = "listening"; });
</script></body></html>)html";

class IpcBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      env_.set(name, home_.path().string());
    }
    env_.set("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    std::string origin = server_.url("");
    bridge_ = std::make_unique<IpcBridge>(
        app_, main_, [](App&, const std::string&, const IpcPayload&, IpcReply) { return false; },
        "test-invoke-key", origin);
    context_ = webkit_web_context_new_ephemeral();
    view_ = new_web_view(context_, bridge_->content_manager());
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    bridge_->attach(view_, std::string(kMainWindow.label));
    webkit_web_view_load_uri(view_, server_.url("/").c_str());
    gtk_widget_show_all(window_);
  }

  // WebKit's helper processes end with the last view and context; the test waits for
  // them, as they would otherwise outlive it.
  void TearDown() override {
    gtk_widget_destroy(window_);
    bridge_.reset();
    g_object_unref(context_);
    EXPECT_TRUE(pump_until([] { return testing::child_processes("WebKit").empty(); }));
  }

  bool titled(const std::string& title) {
    const char* current = webkit_web_view_get_title(view_);
    return current != nullptr && current == title;
  }

  // The page's window.received, as JSON.
  nlohmann::json received() {
    std::optional<std::string> text;
    webkit_web_view_evaluate_javascript(
        view_, "JSON.stringify(window.received)", -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer out) {
          GObjectPtr<JSCValue> value(
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
          GCharPtr chars(value ? jsc_value_to_string(value.get()) : nullptr);
          *static_cast<std::optional<std::string>*>(out) = chars ? chars.get() : "";
        },
        &text);
    if (!pump_until([&] { return text.has_value(); })) return nullptr;
    return nlohmann::json::parse(*text, nullptr, false);
  }

  testing::PrivateBus bus_;
  testing::TempDir home_;
  testing::ScopedEnv env_;
  testing::RecordingHttpServer server_{testing::RecordingHttpServer::Options{
      200, {{"Content-Type", "text/html; charset=utf-8"}}, kPage}};
  testing::FakeApp app_;
  MainThread main_;
  std::unique_ptr<IpcBridge> bridge_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
};

TEST_F(IpcBridgeTest, EveryEventReachesThePageListenersInOrder) {
  ASSERT_TRUE(pump_until([&] { return titled("listening"); }));
  constexpr int kEvents = 50;
  nlohmann::json expected = nlohmann::json::array();
  for (int i = 0; i < kEvents; ++i) {
    nlohmann::ordered_json payload = {{"id", i},
                                      {"line", "pulling \"web\" — " + std::to_string(i) + "%\n"}};
    bridge_->emit("op-log", payload);
    expected.push_back(nlohmann::json(payload));
  }
  ASSERT_TRUE(pump_until([&] { return titled(std::to_string(kEvents)); }));
  EXPECT_EQ(received(), expected);
}

}  // namespace
}  // namespace morvane
