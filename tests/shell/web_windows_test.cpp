// Windows made in code (the dashboard's kind) on the real shell: their own content
// manager with the initialization script and no bridge, every navigation judged by the
// window's handler, and new-window requests (target "_blank", window.open) judged but
// loaded nowhere.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <mutex>

#include "app/app_context.h"
#include "app/run_events.h"
#include "fake_app.h"
#include "main_loop_helpers.h"
#include "recording_http_server.h"
#include "scoped_env.h"
#include "shell/gtk_app.h"
#include "temp_dir.h"

namespace morvane {
namespace {

using testing::HttpAnswer;
using testing::pump_until;
using testing::RecordedRequest;
using testing::RecordingHttpServer;

// Pages that walk through the ways a page leaves itself: a new-tab link and a pop-up, each
// started by a click of the user (the test's), and a script that goes to two pages.
HttpAnswer page(const RecordedRequest& request) {
  auto html = [](const std::string& body) {
    return HttpAnswer{200,
                      "<!doctype html><html><body style='margin:0'>" + body + "</body></html>"};
  };
  const std::string big = "style='display:block;width:100vw;height:100vh'";
  const std::string& target = request.target;
  if (target == "/") {
    // The initialization script ran before this page's own script.
    return html(
        "<script>location.replace('/seen?init=' + (window.__TEST_INIT || 'none') +"
        " '&bridge=' + typeof window.__MORVANE_IPC__);</script>");
  }
  if (target.rfind("/seen", 0) == 0) {
    return html("<a id='link' href='/blank-target' target='_blank' " + big + ">next</a>");
  }
  if (target == "/pop-up") {
    return html("<a href='#' onclick=\"window.open('/opened'); return false;\" " + big +
                ">next</a>");
  }
  if (target == "/scripted") {
    return html(
        "<script>location.href = '/denied'; setTimeout(() => location.href = '/end',"
        " 300);</script>");
  }
  return html("end");
}

class WebWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      env_.set(name, home_.path().string());
    }
    env_.set("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    ShellParts parts;
    parts.state = std::make_unique<AppState>();
    parts.opener = std::make_unique<testing::RecordingOpener>();
    parts.commands = [](App&, const std::string&, const IpcPayload&, IpcReply) { return false; };
    parts.on_window_event = on_window_event;
    app_ = std::make_unique<GtkApp>(std::move(parts));
    ASSERT_TRUE(app_->build(generate_context()).has_value());
  }

  // WebKit's helper processes would outlive the test and write into its directories once
  // they are gone (and hold the test's output open): every window closes, and the test
  // ends when they have.
  // The windows go before the app, as when the user closes the main window: the app must
  // not reach for them afterwards (GObject complains of each such call).
  void TearDown() override {
    int complaints = 0;
    const guint handler = g_log_set_handler(
        "GLib-GObject", GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        +[](const gchar*, GLogLevelFlags, const gchar* message, gpointer count) {
          ++*static_cast<int*>(count);
          g_printerr("%s\n", message);
        },
        &complaints);
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next)
      gtk_widget_destroy(GTK_WIDGET(it->data));
    g_list_free(windows);
    app_.reset();
    g_log_remove_handler("GLib-GObject", handler);
    EXPECT_EQ(complaints, 0);
    EXPECT_TRUE(pump_until([] { return testing::child_processes("WebKit").empty(); }));
  }

  // The toplevel with that title, and its webview.
  static GtkWidget* webview_of(const char* title) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* view = nullptr;
    for (GList* it = windows; it != nullptr; it = it->next) {
      const char* t = gtk_window_get_title(GTK_WINDOW(it->data));
      if (t != nullptr && std::string(t) == title) view = gtk_bin_get_child(GTK_BIN(it->data));
    }
    g_list_free(windows);
    return view;
  }

  // A left click in the middle of the webview, as the user's pointer gives it.
  static void click(GtkWidget* view) {
    GdkWindow* window = gtk_widget_get_window(view);
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(type);
      event->button.window = GDK_WINDOW(g_object_ref(window));
      event->button.send_event = TRUE;
      event->button.time = GDK_CURRENT_TIME;
      event->button.x = 100;
      event->button.y = 100;
      event->button.button = 1;
      event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
      gdk_event_set_device(event, pointer);
      gtk_main_do_event(event);
      gdk_event_free(event);
    }
  }

  // Whether the view has loaded the server's page at `target` completely, so that a click
  // lands on what the page shows.
  bool shows(GtkWidget* view, const std::string& target) {
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
    return uri != nullptr && uri == server_.url(target) &&
           !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(view));
  }

  bool requested(const std::string& target) {
    for (const auto& request : server_.requests()) {
      if (request.target == target) return true;
    }
    return false;
  }

  testing::PrivateBus bus_;
  testing::TempDir home_;
  testing::ScopedEnv env_;
  RecordingHttpServer server_{
      RecordingHttpServer::Options{200, {{"Content-Type", "text/html"}}, "", false, page}};
  std::unique_ptr<GtkApp> app_;
  std::mutex mutex_;
  std::vector<std::string> judged_;
};

// A new-window request is put before the handler, with the user's click, and loads
// nothing: not in the window, not in another.
TEST_F(WebWindowsTest, NavigationsAreJudgedInTheWindowAndNewWindowRequestsLoadNothing) {
  WebWindowDesc desc;
  desc.label = "dashboard";
  desc.title = "Morvane";
  desc.url = server_.url("/");
  desc.width = 1280;
  desc.height = 820;
  desc.min_width = 900;
  desc.min_height = 600;
  desc.init_script = "window.__TEST_INIT = 'ran';";
  desc.on_navigation = [this](const NavigationRequest& request) {
    std::lock_guard lock(mutex_);
    judged_.push_back(request.url.substr(server_.url("/").size() - 1) +
                      (request.consent.live() ? " (user)" : ""));
    return request.url.find("/denied") == std::string::npos ? NavigationVerdict::Allow
                                                            : NavigationVerdict::Deny;
  };
  ASSERT_TRUE(app_->create_window(desc).has_value());
  EXPECT_TRUE(app_->window_exists("dashboard"));
  EXPECT_FALSE(app_->create_window(desc).has_value());  // the label is taken
  auto judged = [this](const std::string& entry) {
    std::lock_guard lock(mutex_);
    return std::find(judged_.begin(), judged_.end(), entry) != judged_.end();
  };

  std::string seen = "/seen?init=ran&bridge=undefined";
  GtkWidget* view = webview_of("Morvane");
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(pump_until([&] { return shows(view, seen); }));
  click(view);
  ASSERT_TRUE(pump_until([&] { return judged("/blank-target (user)"); }));
  ASSERT_TRUE(app_->navigate_window("dashboard", server_.url("/pop-up")).has_value());
  ASSERT_TRUE(pump_until([&] { return shows(view, "/pop-up"); }));
  click(view);
  ASSERT_TRUE(pump_until([&] { return judged("/opened (user)"); }));
  ASSERT_TRUE(app_->navigate_window("dashboard", server_.url("/scripted")).has_value());
  ASSERT_TRUE(pump_until([&] { return requested("/end"); }));

  EXPECT_FALSE(requested("/blank-target"));
  EXPECT_FALSE(requested("/opened"));
  EXPECT_FALSE(requested("/denied"));
  std::lock_guard lock(mutex_);
  EXPECT_EQ(judged_, (std::vector<std::string>{"/", seen, "/blank-target (user)", "/pop-up",
                                               "/opened (user)", "/scripted", "/denied", "/end"}));
  // Everything happened in the one window.
  EXPECT_EQ(app_->window_labels(), (std::vector<std::string>{"dashboard", "main"}));
}

TEST_F(WebWindowsTest, ClosingAWindowMadeInCodeDestroysIt) {
  WebWindowDesc desc;
  desc.label = "dashboard";
  desc.title = "Morvane";
  desc.url = server_.url("/end");
  ASSERT_TRUE(app_->create_window(desc).has_value());
  GtkWidget* view = webview_of("Morvane");
  ASSERT_NE(view, nullptr);
  gtk_window_close(GTK_WINDOW(gtk_widget_get_toplevel(view)));
  ASSERT_TRUE(pump_until([&] { return !app_->window_exists("dashboard"); }));
  EXPECT_EQ(app_->window_labels(), std::vector<std::string>{"main"});
  EXPECT_FALSE(app_->navigate_window("dashboard", server_.url("/")).has_value());
}

TEST_F(WebWindowsTest, TheControlPanelIsServedToTheMainWindowOnly) {
  EXPECT_TRUE(app_->has_default_window_icon());
  WebWindowDesc desc;
  desc.label = "dashboard";
  desc.title = "Morvane";
  desc.url = "about:blank";
  ASSERT_TRUE(app_->create_window(desc).has_value());
  auto* view = WEBKIT_WEB_VIEW(webview_of("Morvane"));
  ASSERT_NE(view, nullptr);
  std::string failed;
  g_signal_connect(view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError*,
                                  gpointer out) -> gboolean {
                     *static_cast<std::string*>(out) = uri;
                     return FALSE;
                   }),
                   &failed);
  ASSERT_TRUE(app_->navigate_window("dashboard", "morvane://localhost/index.html").has_value());
  ASSERT_TRUE(pump_until([&] { return !failed.empty(); }));
  EXPECT_EQ(failed, "morvane://localhost/index.html");
  g_signal_handlers_disconnect_by_data(view, &failed);
}

}  // namespace
}  // namespace morvane
