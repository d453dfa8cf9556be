// The single-instance message a later launch sends: any bytes give a message or none, and a
// message sent again reads back the same.

#include "fuzz_input.h"
#include "platform/single_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvane::fuzz::require_round_trip(
      morvane::fuzz::text(data, size), morvane::parse_instance_message,
      morvane::render_instance_message, "a message sent again reads back the same");
  return 0;
}
