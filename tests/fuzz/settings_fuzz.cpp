// settings.json: any text gives settings or none, and stored settings read back the same.

#include "fuzz_input.h"
#include "server/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvane::fuzz::require_round_trip(morvane::fuzz::text(data, size), morvane::parse_settings,
                                    morvane::render_settings, "stored settings read back the same");
  return 0;
}
