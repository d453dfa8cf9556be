#pragma once
// Percent-encoding and -decoding by the WHATWG URL standard's code-point sets.

#include <string>
#include <string_view>

namespace morvane {

enum class PercentEncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

// Appends the code point in UTF-8, each byte that the set holds as "%XX" (upper case).
void append_percent_encoded(std::string& out, char32_t c, PercentEncodeSet set);

// Every byte other than A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%XX" (upper case): a
// whole URL made safe to stand as one query value.
std::string percent_encode_except_unreserved(std::string_view bytes);

// Every "%" followed by two hexadecimal digits becomes that byte; the rest is kept.
std::string percent_decode(std::string_view text);

}  // namespace morvane
