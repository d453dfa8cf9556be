#include "platform/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "util/text.h"

namespace morvane {
namespace {

struct Transfer {
  HttpResponse response;
  size_t max_body;
  bool read_body;
  bool limit_hit = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (!transfer->read_body) {
    transfer->limit_hit = true;
    return CURL_WRITEFUNC_ERROR;
  }
  const size_t room = transfer->max_body - transfer->response.body.size();
  if (bytes > room) {
    transfer->response.body.append(data, room);
    transfer->limit_hit = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer->response.body.append(data, bytes);
  return bytes;
}

bool has_http_scheme(const std::string& url) {
  const std::string head = ascii_lower(std::string_view(url).substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://");
}

bool safe_header_text(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

}  // namespace

Result<HttpResponse> http_request(const HttpRequest& request) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  if (!has_http_scheme(request.url)) return fail("the address is not an http or https URL");
  for (const auto& [name, value] : request.headers) {
    if (!safe_header_text(name) || !safe_header_text(value) ||
        name.find(':') != std::string::npos) {
      return fail("a header holds a forbidden character");
    }
  }

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail("the HTTP client could not be created");
  CURL* h = curl.get();

  Transfer transfer{{}, request.max_body, request.read_body};
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers,
                                                                          curl_slist_free_all);

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "HEAD") curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) return fail(curl_easy_strerror(code));
  transfer.response.status = status;
  transfer.response.body_incomplete = code != CURLE_OK || transfer.limit_hit;
  return std::move(transfer.response);
}

}  // namespace morvane
