#pragma once
// application/x-www-form-urlencoded reading, as the WHATWG URL standard (and a
// browser's URLSearchParams) reads a query.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

// Name-value pairs in their order: pieces split at "&" (empty ones skipped), each split
// at its first "=", "+" read as a blank, percent-decoded, then decoded as UTF-8 with
// every invalid sequence as U+FFFD.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query);

}  // namespace morvane
