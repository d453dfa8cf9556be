#pragma once
// Text helpers: lossy UTF-8, the Unicode white characters, splitting and ASCII case.

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Bytes as UTF-8 text, each invalid sequence (maximal subpart) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// The code points of bytes read as UTF-8, each invalid sequence as U+FFFD.
std::u32string utf8_code_points(std::string_view bytes);
// Appends one code point (at most U+10FFFF) in UTF-8.
void append_utf8(std::string& out, char32_t c);

// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000.
bool is_white(char32_t c);

// Trimming of valid UTF-8 text by the white characters above.
std::string_view trim_white(std::string_view text);
std::string_view trim_white_end(std::string_view text);
std::string_view trim_white_start(std::string_view text);

// The parts between the separators, empty ones included ("" is one empty part).
std::vector<std::string_view> split(std::string_view text, char separator);

// The length in bytes of UTF-8 text's first `characters` code points (all of it when it
// has no more).
std::size_t utf8_prefix_size(std::string_view text, std::size_t characters);

// The text as an error message quotes it: its first `max_characters` characters (UTF-8
// code points), then "…" when there were more. Whatever a caller sent, the message stays
// short.
constexpr std::size_t kMaxQuotedCharacters = 200;
std::string excerpt(std::string_view text, std::size_t max_characters = kMaxQuotedCharacters);

// The text with A-Z in lower case; every other byte as it is, whatever the locale.
std::string ascii_lower(std::string_view text);
// Equal but for the case of A-Z.
bool ascii_iequal(std::string_view a, std::string_view b);

}  // namespace morvane
