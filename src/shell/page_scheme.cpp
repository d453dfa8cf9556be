/*
 * Serves the app's page scheme from the embedded assets. register_page_scheme marks the scheme
 * secure and CORS-enabled and stores the gate that decides which webviews are answered. Each
 * request must pass that gate and name a URI of the page origin, or it ends with a
 * permission-denied error; otherwise the asset's body is streamed back with its content type and,
 * when the asset has one, its Content-Security-Policy.
 */
#include "shell/page_scheme.h"

#include <string>

#include "app/ipc_request.h"
#include "assets/serve.h"
#include "config/app_config.h"
#include "util/guarded.h"

namespace morvane {
namespace {

using Gate = std::function<bool(WebKitWebView*)>;

void refuse(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                      "the control panel is served to the main window only");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_request(WebKitURISchemeRequest* request, const Gate& may_load) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Both the webview and the URI are checked; failing either refuses the request.
  if (!may_load(webkit_uri_scheme_request_get_web_view(request)) ||
      !is_page_uri(uri, kPageOrigin)) {
    refuse(request);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is served as "/". The asset lives on the heap, so the body pointer
  // handed to the bytes stays valid until their free function deletes it.
  auto* asset = new AssetResponse(serve_embedded_asset(path ? path : "/"));
  // The stream reads the body in place; the bytes own the asset until it is done.
  GBytes* bytes = g_bytes_new_with_free_func(
      asset->body.data(), asset->body.size(),
      +[](gpointer owner) { delete static_cast<AssetResponse*>(owner); }, asset);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->body.size()));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  // With headers of our own set, WebKit takes the type from them, not from the separate
  // content type: both go into the header set.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->mime_type.c_str());
  if (asset->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                asset->content_security_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drops are local only: the response holds the stream and the stream holds the bytes.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  run_guarded("serving the control panel",
              [&] { serve_request(request, *static_cast<Gate*>(data)); });
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, std::function<bool(WebKitWebView*)> may_load) {
  std::string scheme(kPageScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The gate is copied to the heap and freed through the destroy notify.
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), serve, new Gate(std::move(may_load)),
      +[](gpointer data) { delete static_cast<Gate*>(data); });
}

}  // namespace morvane
