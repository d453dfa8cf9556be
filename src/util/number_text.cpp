/*
 * Writes doubles as plain decimal text by taking the shortest scientific digits from std::to_chars
 * and moving the point instead of printing an exponent.
 */
#include "util/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace morvane {

std::string plain_decimal(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Shortest round-trip digits in scientific form, then laid out without the exponent.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string scientific(buffer, result.ptr);
  const std::size_t e = scientific.find('e');
  const int exponent = std::atoi(scientific.c_str() + e + 1);
  std::string mantissa = scientific.substr(0, e);
  const bool negative = mantissa.starts_with('-');
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // digits = d0 d1 d2 ..., value = 0.d0d1d2... * 10^(exponent + 1)
  const int point = exponent + 1;
  std::string out;
  // Point at or before the first digit: 1e-6 is "1e-06", point -5, giving "0." then five zeros
  // then "1".
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    // Point inside the digits: 123.45 is "1.2345e+02", point 3, giving "123.45".
    out = digits.substr(0, point) + "." + digits.substr(point);
  }
  return negative ? "-" + out : out;
}

}  // namespace morvane
