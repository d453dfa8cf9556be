// The account session file and the launcher key file: any text gives the token or none, and
// the key or none.

#include "fuzz_input.h"
#include "session/account_session.h"
#include "session/launcher_key.h"
#include "util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using morvane::fuzz::require;
  const std::string_view text = morvane::fuzz::text(data, size);
  if (const auto token = morvane::parse_session(text)) {
    require(morvane::is_valid_utf8(*token), "a token is UTF-8");
  }
  if (const auto key = morvane::usable_launcher_key(text)) {
    require(key->size() >= 32 && morvane::trim_white(*key).size() == key->size(),
            "a key is 32 bytes or more, without blanks at either end");
  }
  return 0;
}
