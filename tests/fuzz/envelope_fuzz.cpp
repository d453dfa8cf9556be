// mvctl's envelope on standard output: any bytes give a decision, after a clean exit and
// after a failed one.

#include "fuzz_input.h"
#include "mvctl/envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view output = morvane::fuzz::text(data, size);
  (void)morvane::read_envelope(output);
  (void)morvane::parse_envelope(output, 0, {});
  (void)morvane::parse_envelope(output, 1, {"last line"});
  (void)morvane::take_failed_step();
  return 0;
}
