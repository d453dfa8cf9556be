#include "server/health_probe.h"

#include <gtest/gtest.h>

#include <chrono>

#include "loopback_http_server.h"
#include "recording_http_server.h"

namespace morvane {
namespace {

using testing::LoopbackHttpServer;

TEST(HealthProbe, JudgesTheStatusLine) {
  // The status is read at fixed positions, so any minor version and any text after 200 pass, while
  // "HTTP/2", lowercase "http" and a cut-off "20" fail.
  const struct {
    std::string answer;
    bool healthy;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true},
      {"HTTP/1.0 200", true},
      {"HTTP/1.x 200 whatever", true},
      {"HTTP/1.1 204 No Content\r\n\r\n", false},
      {"HTTP/1.1 503 Service Unavailable\r\n\r\n", false},
      {"HTTP/2 200\r\n\r\n", false},
      {"HTTP/1.0 20", false},
      {"", false},
      {"http/1.1 200 OK\r\n", false},
  };
  for (const auto& c : cases) {
    LoopbackHttpServer server(LoopbackHttpServer::raw(c.answer));
    EXPECT_EQ(probe_health(server.port()), c.healthy) << c.answer;
  }
}

TEST(HealthProbe, SendsTheExactRequest) {
  LoopbackHttpServer server(LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\n\r\n"));
  EXPECT_TRUE(probe_health(server.port()));
  EXPECT_EQ(server.requests(),
            std::vector<std::string>{
                "GET /healthz HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"});
}

TEST(HealthProbe, AStatusBehindAnInvalidByteIsNotRead) {
  // The replacement character shifts the status off its position.
  EXPECT_FALSE(healthy_answer("HTTP/1.\xff 200 OK"));
  // A bad byte after the status leaves "200" in place.
  EXPECT_TRUE(healthy_answer("HTTP/1.1 200\xff"));
  EXPECT_FALSE(healthy_answer("HTTP/1.1 20\xff"));
}

TEST(HealthProbe, ASilentServerIsUnhealthyAfterTheReadTimeOut) {
  LoopbackHttpServer server(LoopbackHttpServer::silent());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(probe_health(server.port()));
  // A silent server is only judged after the read timeout, so the probe takes at least 1900 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
}

TEST(HealthProbe, NothingListeningIsUnhealthy) {
  EXPECT_FALSE(probe_health(testing::dead_loopback_port()));
}

}  // namespace
}  // namespace morvane
