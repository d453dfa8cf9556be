/*
 * Percent-encoding by nested byte sets, and percent-decoding. append_percent_encoded turns one
 * code point into UTF-8 and escapes each byte that in_set places in the chosen set. The URL parser
 * calls it for each component but a domain host. parse_host uses percent_decode before domain
 * mapping.
 */
#include "util/url_encoding.h"

#include <cstdint>

#include "util/text.h"

namespace morvane {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void append_escaped(std::string& out, uint8_t b) {
  out.push_back('%');
  out.push_back(kHexDigits[b >> 4]);
  out.push_back(kHexDigits[b & 0xF]);
}

bool in_set(uint8_t b, PercentEncodeSet set) {
  if (b < 0x20 || b > 0x7E) return true;  // the C0 control set, part of every set
  if (set == PercentEncodeSet::C0Control) return false;
  // Each set grows from a smaller one: SpecialQuery is Query plus "'", and Path is Query plus ?,
  // `, { and }. The final case, Userinfo, is Path plus /, :, ;, =, @, [ through ^, and |.
  const bool fragment = b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
  if (set == PercentEncodeSet::Fragment) return fragment;
  const bool query = b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
  if (set == PercentEncodeSet::Query) return query;
  if (set == PercentEncodeSet::SpecialQuery) return query || b == '\'';
  const bool path = query || b == '?' || b == '`' || b == '{' || b == '}';
  if (set == PercentEncodeSet::Path) return path;
  return path || b == '/' || b == ':' || b == ';' || b == '=' || b == '@' ||
         (b >= '[' && b <= '^') || b == '|';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void append_percent_encoded(std::string& out, char32_t c, PercentEncodeSet set) {
  std::string bytes;
  // A non-ASCII code point becomes several bytes, each escaped: é gives "%C3%A9".
  append_utf8(bytes, c);
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if (in_set(b, set)) {
      append_escaped(out, b);
    } else {
      out.push_back(ch);
    }
  }
}

std::string percent_encode_except_unreserved(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      append_escaped(out, b);
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits after it is kept as it is. "a%2Fb" gives "a/b", but "%4" stays
    // "%4".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace morvane
