// settings.json: any text gives settings or none, and stored settings read back the same.

#include "fuzz_input.h"
#include "server/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto settings = morvane::parse_settings(morvane::fuzz::text(data, size));
  if (!settings) return 0;
  auto again = morvane::parse_settings(morvane::render_settings(*settings));
  morvane::fuzz::require(again == settings, "stored settings read back the same");
  return 0;
}
