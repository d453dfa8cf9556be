// The form-urlencoded reader: any query gives pairs of valid UTF-8.

#include "fuzz_input.h"
#include "util/form_urlencoded.h"
#include "util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto& [name, value] :
       morvane::parse_form_urlencoded(morvane::fuzz::text(data, size))) {
    morvane::fuzz::require(morvane::is_valid_utf8(name) && morvane::is_valid_utf8(value),
                           "names and values are UTF-8");
  }
  return 0;
}
