// The HTTP client's TLS: an https server whose certificate nobody trusts is refused in the
// handshake, before anything of the request is sent. (The plain-HTTP behaviour is tested
// through its users: telemetry delivery and the account API.)

#include "platform/http_client.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/sanitizer_build.h"

// LeakSanitizer (LLVM 14) crashes at exit when it scans the dynamic thread-local storage
// that GLib's TLS module leaves on GLib's worker threads; the plain build runs this test.

namespace morvane {
namespace {

using namespace std::chrono_literals;

const std::string kFixtures = std::string(MORVANE_SOURCE_DIR) + "/tests/fixtures/tls/";

// Accepts one connection on 127.0.0.1 and answers it with TLS, with a self-signed
// certificate, reading whatever request comes through.
class UntrustedTlsServer {
 public:
  UntrustedTlsServer() : listener_(g_socket_listener_new()) {
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
    GSocketAddress* bound = nullptr;
    g_socket_listener_add_address(listener_, any_port, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP,
                                  nullptr, &bound, nullptr);
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_object_unref(any_port);
    g_object_unref(loopback);
    thread_ = std::thread([this] { serve(); });
  }
  ~UntrustedTlsServer() {
    g_cancellable_cancel(cancellable_);
    thread_.join();
    g_object_unref(listener_);
    g_object_unref(cancellable_);
  }
  uint16_t port() const { return port_; }
  bool accepted() const { return accepted_; }
  bool handshake_done() const { return handshake_done_; }

 private:
  void serve() {
    GSocketConnection* connection =
        g_socket_listener_accept(listener_, nullptr, cancellable_, nullptr);
    if (connection == nullptr) return;
    accepted_ = true;
    GTlsCertificate* certificate =
        g_tls_certificate_new_from_files((kFixtures + "untrusted-cert.pem").c_str(),
                                         (kFixtures + "untrusted-key.pem").c_str(), nullptr);
    GIOStream* tls = certificate == nullptr ? nullptr
                                            : g_tls_server_connection_new(G_IO_STREAM(connection),
                                                                          certificate, nullptr);
    if (tls != nullptr) {
      handshake_done_ = g_tls_connection_handshake(G_TLS_CONNECTION(tls), cancellable_, nullptr);
      g_object_unref(tls);
    }
    if (certificate != nullptr) g_object_unref(certificate);
    g_object_unref(connection);
  }

  GSocketListener* listener_;
  GCancellable* cancellable_ = g_cancellable_new();
  uint16_t port_ = 0;
  std::atomic<bool> accepted_{false};
  std::atomic<bool> handshake_done_{false};
  std::thread thread_;
};

TEST(HttpClient, RefusesAnHttpsServerWhoseCertificateIsNotTrusted) {
#ifdef MORVANE_LEAK_CHECKED
  GTEST_SKIP() << "the leak checker cannot scan the TLS module's threads";
#endif
  UntrustedTlsServer server;
  HttpRequest request;
  request.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/api/v1/telemetry";
  request.timeout = 10s;
  auto response = http_request(request);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "the secure connection could not be made");
  EXPECT_TRUE(server.accepted());
  EXPECT_FALSE(server.handshake_done());
}

}  // namespace
}  // namespace morvane
