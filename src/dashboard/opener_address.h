#pragma once
// What the system opener gets for an outside link of the dashboard: the target's whole
// text, except that a mail address loses the parameters that would make the mail program
// attach a local file to the draft (a page could otherwise send the user's keys away with
// one click on "Send").

#include <string>

#include "util/url.h"

namespace morvane {

// The target serialized; for a mailto: target, without its "attach" and "attachment"
// parameters (names form-decoded, then compared without regard to the case of A-Z). The
// other parameters keep their text and order; a query that loses all of them goes with
// its "?". Nothing removed, the text is the target's serialization.
std::string opener_address(const Url& target);

}  // namespace morvane
