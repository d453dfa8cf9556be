#pragma once
// The host parser of the WHATWG URL standard: domains (through UTS #46, as browsers
// map international names), IPv4 in all its accepted spellings, IPv6, and the opaque
// hosts of non-special schemes. The result is the host's serialization.

#include <string>
#include <string_view>

#include "util/result.h"

namespace morvane {

Result<std::string> parse_host(std::u32string_view input, bool is_opaque);

}  // namespace morvane
