/*
 * Follows each load that a webview's asks take up. track_user_asks hooks the webview's commits and
 * resource starts. Each resource whose load_started returns a load gets a Followed record and
 * three signal hooks reporting its redirects, its response and its end to asks_of(view). The asks
 * themselves live on the webview as object data.
 */
#include "shell/navigation_asks.h"

#include <libsoup/soup.h>

#include "shell/gobject_ptr.h"
#include "shell/object_data.h"
#include "util/guarded.h"

namespace morvane {
namespace {

constexpr const char* kAsksKey = "morvane-user-asks";
constexpr const char* kFollowedKey = "morvane-followed-load";

// A load that one of the webview's asks follows: WebKit reports each load, the page's and
// each frame's, as a resource of the webview, which may outlive the webview.
struct Followed {
  GWeakPtr<WebKitWebView> view;
  UserAsks::Load load;
};

template <class Work>
void tell_asks(gpointer data, const char* what, Work&& work) {
  auto* followed = static_cast<Followed*>(data);
  // The resource may outlive the webview; events after that are dropped.
  const auto view = followed->view.get();
  if (view == nullptr) return;
  run_guarded(what, [&] { work(asks_of(view.get()), followed->load); });
}

void on_sent_request(WebKitWebResource*, WebKitURIRequest* request, WebKitURIResponse* redirected,
                     gpointer data) {
  // sent-request also fires for the first request; only a redirect carries the response it
  // replaces.
  if (redirected == nullptr) return;
  tell_asks(data, "the redirected load", [&](UserAsks& asks, UserAsks::Load load) {
    asks.load_redirected(load, webkit_uri_request_get_uri(request));
  });
}

void on_response(WebKitWebResource* resource, GParamSpec*, gpointer data) {
  WebKitURIResponse* response = webkit_web_resource_get_response(resource);
  // A load without a response or headers reports an empty disposition, as does one without the
  // header.
  SoupMessageHeaders* headers =
      response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* disposition =
      headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  tell_asks(data, "the load's answer", [&](UserAsks& asks, UserAsks::Load load) {
    asks.load_answered(load, disposition != nullptr ? disposition : "");
  });
}

// Emitted however the load ends, after "failed" when it fails.
void on_finished(WebKitWebResource*, gpointer data) {
  tell_asks(data, "the ended load",
            [](UserAsks& asks, UserAsks::Load load) { asks.load_ended(load); });
}

void on_resource_load_started(WebKitWebView* view, WebKitWebResource* resource,
                              WebKitURIRequest* request, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  if (uri == nullptr) return;
  // A fault counts as no load, so the resource is not followed.
  const auto load = run_guarded_or("the started load", std::optional<UserAsks::Load>(),
                                   [&] { return asks_of(view).load_started(uri); });
  if (!load) return;
  auto* followed = new Followed{GWeakPtr(view), *load};
  // The record is deleted with the resource, whose signal hooks are the only users of it.
  g_object_set_data_full(
      G_OBJECT(resource), kFollowedKey, followed,
      +[](gpointer data) { delete static_cast<Followed*>(data); });
  g_signal_connect(resource, "sent-request", G_CALLBACK(on_sent_request), followed);
  g_signal_connect(resource, "notify::response", G_CALLBACK(on_response), followed);
  g_signal_connect(resource, "finished", G_CALLBACK(on_finished), followed);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) asks_of(view).page_committed();
}

}  // namespace

void track_user_asks(WebKitWebView* view) {
  (void)asks_of(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "resource-load-started", G_CALLBACK(on_resource_load_started), nullptr);
}

UserAsks& asks_of(WebKitWebView* view) { return object_data<UserAsks>(view, kAsksKey); }

}  // namespace morvane
