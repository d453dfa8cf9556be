// The account API's answers: any body, with any of the statuses that matter, reads as JSON
// or null and gives an outcome for the exchange, the hand-off offer and a poll.

#include <variant>

#include "fuzz_input.h"
#include "session/account_answers.h"
#include "util/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using morvane::fuzz::require;
  const morvane::AccountResponse body{200, morvane::account_body(morvane::fuzz::text(data, size))};
  for (std::uint16_t status : {200, 401, 404, 429, 500}) {
    morvane::AccountResponse response = body;
    response.status = status;
    const auto exchanged = morvane::launcher_session_outcome("http://127.0.0.1:5300", response);
    if (const auto* url = std::get_if<morvane::LauncherUrl>(&exchanged)) {
      require(url->url.starts_with("http://127.0.0.1:5300/auth/launcher?code="),
              "the launcher URL is the server's");
    }
    if (const auto handoff = morvane::read_handoff(response)) {
      const auto parsed = morvane::parse_url(handoff->authorize_url);
      require(parsed && (parsed->scheme == "http" || parsed->scheme == "https"),
              "the browser is only sent to http(s) addresses");
    }
    (void)morvane::read_poll_answer(response);
  }
  return 0;
}
