// deployment.yaml: any text gives a record or none.

#include "fuzz_input.h"
#include "server/deployment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)morvane::parse_deployment_record(morvane::fuzz::text(data, size));
  return 0;
}
