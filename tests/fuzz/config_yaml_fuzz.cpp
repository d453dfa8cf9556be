// config.yaml to the settings view's JSON: any text gives the document or none, and the
// values of the configuration keys from it.

#include "fuzz_input.h"
#include "server/config_values.h"
#include "util/yaml_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto document = morvane::parse_config_document(morvane::fuzz::text(data, size));
  const auto values = morvane::config_values(document);
  morvane::fuzz::require(values.size() == morvane::kConfigKeys.size(), "one value per key");
  if (document) (void)morvane::yaml_to_json(*document);
  return 0;
}
