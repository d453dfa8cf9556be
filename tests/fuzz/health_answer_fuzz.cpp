// The health probe's reading of the server's first bytes: only a 200 status line is healthy.

#include "fuzz_input.h"
#include "server/health_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view received = morvane::fuzz::text(data, size);
  if (morvane::healthy_answer(received)) {
    morvane::fuzz::require(received.starts_with("HTTP/1."), "a healthy answer is HTTP/1.x");
  }
  return 0;
}
