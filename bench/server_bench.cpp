// The health probe against a listening and a closed port, and one streaming mvctl run of the
// stand-in from spawn to parsed result.

#include <benchmark/benchmark.h>

#include "loopback_http_server.h"
#include "mvctl/streaming_runner.h"
#include "recording_http_server.h"
#include "server/health_probe.h"
#include "standin_fixture.h"

namespace {

using namespace morvane;

void BM_ProbeHealthListening(benchmark::State& state) {
  testing::LoopbackHttpServer server(
      testing::LoopbackHttpServer::raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  for (auto _ : state) {
    if (!probe_health(server.port())) state.SkipWithError("probe failed");
  }
}
BENCHMARK(BM_ProbeHealthListening)->Unit(benchmark::kMicrosecond);

void BM_ProbeHealthClosedPort(benchmark::State& state) {
  const auto port = static_cast<uint16_t>(testing::dead_loopback_port());
  for (auto _ : state) {
    if (probe_health(port)) state.SkipWithError("something listens");
  }
}
BENCHMARK(BM_ProbeHealthClosedPort)->Unit(benchmark::kMicrosecond);

void BM_StreamingRunOfTheStandin(benchmark::State& state) {
  testing::StandinSandbox sandbox;
  sandbox.env.unset("MVCTL_STANDIN_SCENARIO");  // act out "version", log nothing
  for (auto _ : state) {
    auto result = run_mvctl_streaming(sandbox.app, "version", {"version"});
    if (!result || !result->contains("version")) state.SkipWithError("run failed");
  }
}
BENCHMARK(BM_StreamingRunOfTheStandin)->Unit(benchmark::kMillisecond);

}  // namespace
