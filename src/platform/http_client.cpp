#include "platform/http_client.h"

// libsoup 3, the HTTP client that WebKit already loads into the launcher: a second stack
// (libcurl with OpenSSL and their libraries) would cost several megabytes of every
// launcher's memory for the two rare kinds of request made here.
#include <libsoup/soup.h>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "util/guarded_thread.h"
#include "util/text.h"

namespace morvane {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, GObjectUnref>;

bool has_http_scheme(const std::string& url) {
  const std::string head = ascii_lower(std::string_view(url).substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

bool safe_header_text(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool has_header(const HttpRequest& request, std::string_view name) {
  for (const auto& header : request.headers) {
    if (ascii_lower(header.first) == ascii_lower(std::string(name))) return true;
  }
  return false;
}

// What kind of failure it was; GLib's own texts name the host, a part of the URL.
std::string failure_text(const GError* error) {
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
    return "the request timed out";
  }
  if (error->domain == G_RESOLVER_ERROR) return "the host name could not be resolved";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) {
    return "the connection was refused";
  }
  if (error->domain == G_TLS_ERROR) return "the secure connection could not be made";
  return "the request failed";
}

// Cancels the request once its overall time is up: libsoup's own time-outs bound each
// read and write, not the whole exchange. Throws when it gets no thread.
class Deadline {
 public:
  Deadline(GCancellable* cancellable, std::chrono::milliseconds limit)
      : thread_(start_thread("http-deadline", [this, cancellable, limit] {
          std::unique_lock lock(mutex_);
          if (!ended_.wait_for(lock, limit, [&] { return done_; })) {
            g_cancellable_cancel(cancellable);
          }
        })) {}
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread thread_;
};

// Keeps libsoup's sources (connection and idle time-outs) on a context of this request's
// own instead of the GTK thread's, for as long as the request lives.
class PrivateContext {
 public:
  PrivateContext() : context_(g_main_context_new()) {
    g_main_context_push_thread_default(context_);
  }
  ~PrivateContext() {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

 private:
  GMainContext* context_;
};

Result<HttpResponse> exchange(const HttpRequest& request) {
  // No proxy resolver: never a proxy, whatever the environment or the desktop says.
  Owned<SoupSession> session(SOUP_SESSION(
      g_object_new(SOUP_TYPE_SESSION, "proxy-resolver", nullptr, "max-conns", 1, nullptr)));
  Owned<SoupMessage> message(soup_message_new(request.method.c_str(), request.url.c_str()));
  if (!message) return fail("the address is not a valid URL");
  soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);

  SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
  for (const auto& [name, value] : request.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // One request per connection: the server may close at once.
  soup_message_headers_append(headers, "Connection", "close");
  if (!has_header(request, "Accept")) soup_message_headers_append(headers, "Accept", "*/*");
  if (!has_header(request, "Accept-Encoding")) {
    soup_message_headers_append(headers, "Accept-Encoding", "gzip");
  }
  if (request.body) {
    GBytes* bytes = g_bytes_new(request.body->data(), request.body->size());
    // A null type keeps the Content-Type the caller set.
    soup_message_set_request_body_from_bytes(message.get(), nullptr, bytes);
    g_bytes_unref(bytes);
  }

  Owned<GCancellable> cancellable(g_cancellable_new());
  // A request that could outlive its time is not made.
  std::optional<Deadline> deadline;
  try {
    deadline.emplace(cancellable.get(), request.timeout);
  } catch (const std::exception&) {
    return fail("the request could not be timed");
  }
  GError* error = nullptr;
  Owned<GInputStream> body(
      soup_session_send(session.get(), message.get(), cancellable.get(), &error));
  if (!body) {
    std::string text = failure_text(error);
    g_error_free(error);
    return fail(text);
  }

  HttpResponse response;
  response.status = soup_message_get_status(message.get());
  if (request.read_body) {
    char buffer[16384];
    for (;;) {
      // One byte more than there is room for tells a body cut at the limit.
      const size_t room = request.max_body - response.body.size();
      const size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
      const gssize got = g_input_stream_read(body.get(), buffer, want, cancellable.get(), nullptr);
      if (got < 0) {
        response.body_incomplete = true;
        break;
      }
      if (got == 0) break;
      if (static_cast<size_t>(got) > room) {
        response.body.append(buffer, room);
        response.body_incomplete = true;
        break;
      }
      response.body.append(buffer, static_cast<size_t>(got));
    }
  }
  g_input_stream_close(body.get(), nullptr, nullptr);
  return response;
}

}  // namespace

Result<HttpResponse> http_request(const HttpRequest& request) {
  if (!has_http_scheme(request.url)) return fail("the address is not an http or https URL");
  for (const auto& [name, value] : request.headers) {
    if (!safe_header_text(name) || !safe_header_text(value) ||
        name.find(':') != std::string::npos) {
      return fail("a header holds a forbidden character");
    }
  }
  PrivateContext context;
  return exchange(request);
}

}  // namespace morvane
