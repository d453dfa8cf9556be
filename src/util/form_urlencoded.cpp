/*
 * Splits a query string into decoded name-value pairs, decoding each name and each value
 * separately with decode_component.
 */
#include "util/form_urlencoded.h"

#include <algorithm>

#include "util/text.h"
#include "util/url_encoding.h"

namespace morvane {
namespace {

std::string decode_component(std::string_view text) {
  std::string plus_as_blank(text);
  // Plus is replaced before percent decoding, so "%2B" still decodes to a literal plus.
  std::replace(plus_as_blank.begin(), plus_as_blank.end(), '+', ' ');
  return utf8_lossy(percent_decode(plus_as_blank));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  // The <= lets the piece after the final "&" be read: "a=1&&b" gives ("a","1") and ("b",""), and
  // the loop ends once start passes the end.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view piece = query.substr(start, end - start);
    if (!piece.empty()) {
      size_t eq = piece.find('=');
      std::string_view name = piece.substr(0, eq);
      std::string_view value =
          eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
      pairs.emplace_back(decode_component(name), decode_component(value));
    }
    start = end + 1;
  }
  return pairs;
}

}  // namespace morvane
