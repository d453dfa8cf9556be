/*
 * Turns a URL's host text into its serialized form. parse_host takes one of three paths. Bracketed
 * text is read as IPv6 and written back in short form. An opaque host, for a non-special scheme,
 * is only checked for forbidden code points and percent-encoded. Any other host is percent-decoded
 * and mapped to ASCII, through ICU's UTS #46 only when it has non-ASCII bytes or an xn-- label and
 * otherwise by lower-casing; when its last label is numeric it is parsed as IPv4 and given in
 * dotted decimal. Failures carry fixed messages that never quote the input.
 */
#include "util/url_host.h"

#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "util/text.h"
#include "util/url_encoding.h"

namespace morvane {
namespace {

constexpr const char* kInvalidIpv4 = "invalid IPv4 address";
constexpr const char* kInvalidIpv6 = "invalid IPv6 address";
constexpr const char* kInvalidDomain = "invalid international domain name";
constexpr const char* kForbiddenCharacter = "invalid domain character";

bool is_forbidden_host_code_point(char32_t c) {
  return c == 0 ||
         std::u32string_view(U"\t\n\r #/:<>?@[\\]^|").find(c) != std::u32string_view::npos;
}

bool is_forbidden_domain_code_point(char32_t c) {
  // Domains also refuse '%', every C0 control and DEL, beyond the host set.
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

int digit_value(char32_t c, int radix) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = static_cast<int>(c - '0');
  else if (c >= 'a' && c <= 'f')
    v = static_cast<int>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F')
    v = static_cast<int>(c - 'A' + 10);
  // A digit outside the radix counts as none: '8' gives -1 in base 8.
  return v < radix ? v : -1;
}

// One dotted part: decimal, "0x" hexadecimal or "0" octal. Large values saturate; they
// are out of range for every caller anyway.
std::optional<uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  // A lone "0" stays decimal, and "0x" alone leaves an empty part that reads as 0.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  uint64_t value = 0;
  for (char c : part) {
    int d = digit_value(static_cast<unsigned char>(c), radix);
    if (d < 0) return std::nullopt;
    // Once past 2^40 the value stops growing, so no run of digits can overflow 64 bits.
    value = value > (uint64_t{1} << 40) ? value : value * radix + static_cast<uint64_t>(d);
  }
  return value;
}

bool ends_in_a_number(std::string_view domain) {
  auto parts = split(domain, '.');
  // One trailing dot is ignored, so "1.2.3.4." ends in "4"; "" and "." alone end in no number.
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  // A decimal last label counts at once; a hex or octal form such as "0x1f" counts only if it
  // parses.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split(domain, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail(kInvalidIpv4);
  std::vector<uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return fail(kInvalidIpv4);
    numbers.push_back(*n);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    // Every number but the last must fit in one byte.
    if (numbers[i] > 255) return fail(kInvalidIpv4);
  }
  const uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return fail(kInvalidIpv4);
  uint64_t address = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) +
         "." + std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

Result<std::array<uint16_t, 8>> parse_ipv6(std::u32string_view input) {
  std::array<uint16_t, 8> address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  auto at = [&](size_t i) -> char32_t { return i < input.size() ? input[i] : 0xFFFFFFFF; };
  constexpr char32_t kEof = 0xFFFFFFFF;
  // After a leading "::" pieces are stored from piece 1 and shifted to the end later. "::1" stores
  // 1 in piece 1, and the swap loop moves it to piece 7.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail(kInvalidIpv6);
    p += 2;
    compress = ++piece;
  }
  while (at(p) != kEof) {
    if (piece == 8) return fail(kInvalidIpv6);
    if (at(p) == ':') {
      if (compress) return fail(kInvalidIpv6);
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    // At most four hex digits form one piece.
    while (length < 4 && digit_value(at(p), 16) >= 0) {
      value = value * 16 + static_cast<unsigned>(digit_value(at(p), 16));
      ++p;
      ++length;
    }
    // A '.' after digits means the last 32 bits are dotted IPv4. The digits are read again in
    // decimal, two numbers per piece, so at least two pieces must be free.
    if (at(p) == '.') {
      if (length == 0) return fail(kInvalidIpv6);
      p -= length;
      if (piece > 6) return fail(kInvalidIpv6);
      int numbers_seen = 0;
      while (at(p) != kEof) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4)
            ++p;
          else
            return fail(kInvalidIpv6);
        }
        if (digit_value(at(p), 10) < 0) return fail(kInvalidIpv6);
        while (digit_value(at(p), 10) >= 0) {
          unsigned number = static_cast<unsigned>(digit_value(at(p), 10));
          // A number with a leading zero, such as "01", fails.
          if (!ipv4_piece)
            ipv4_piece = number;
          else if (*ipv4_piece == 0)
            return fail(kInvalidIpv6);
          else
            ipv4_piece = *ipv4_piece * 10 + number;
          if (*ipv4_piece > 255) return fail(kInvalidIpv6);
          ++p;
        }
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail(kInvalidIpv6);
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single trailing ':' fails.
      if (at(p) == kEof) return fail(kInvalidIpv6);
    } else if (at(p) != kEof) {
      return fail(kInvalidIpv6);
    }
    address[piece++] = static_cast<uint16_t>(value);
  }
  // The pieces read after "::" move to the end of the address, and the gap before them stays zero.
  if (compress) {
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail(kInvalidIpv6);
  }
  return address;
}

std::string serialize_ipv6(const std::array<uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<size_t> compress;
  // Starting best at 1 means a single zero piece is never compressed. Only a strictly longer run
  // replaces an earlier one, so the first of equal runs wins.
  size_t best = 1;
  for (size_t i = 0; i < 8;) {
    size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j == i ? i + 1 : j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore_zero = false;
  for (size_t i = 0; i < 8; ++i) {
    // Skips the rest of the compressed zero run.
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // At the start "::" is written; elsewhere the previous piece's ':' plus this one make "::".
      // [0,0,0,0,0,0,0,1] gives "[::1]".
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string hex;
    for (int shift = 12; shift >= 0; shift -= 4) {
      char digit = kHex[(address[i] >> shift) & 0xF];
      // Leading zeros of a piece are dropped, but a zero piece keeps one digit.
      if (!hex.empty() || digit != '0' || shift == 0) hex.push_back(digit);
    }
    out += hex;
    if (i != 7) out += ":";
  }
  return out + "]";
}

bool needs_uts46(std::string_view domain) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  for (auto label : split(domain, '.')) {
    // An "xn--" label in any case is already Punycode and still goes through UTS #46 to be
    // checked.
    if (label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') &&
        (label[1] == 'n' || label[1] == 'N') && label[2] == '-' && label[3] == '-') {
      return true;
    }
  }
  return false;
}

// UTS #46 processing with the standard's options: non-transitional, bidi and joiner
// checks on, no hyphen checks, no DNS length checks, no STD3 rules.
Result<std::string> uts46_to_ascii(const std::string& domain) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UIDNA, decltype(&uidna_close)> idna(
      uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII,
                      &status),
      uidna_close);
  if (U_FAILURE(status)) return fail(kInvalidDomain);
  // Length and hyphen errors are not failures under these options; any other error ICU reports is.
  constexpr uint32_t kIgnored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  // Room for several bytes per input byte. If ICU still reports overflow, the buffer is resized to
  // the length it asks for and the call is made once more.
  std::string out(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    status = U_ZERO_ERROR;
    int32_t length =
        uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()),
                               out.data(), static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnored) != 0) return fail(kInvalidDomain);
    out.resize(static_cast<size_t>(length));
    return out;
  }
  return fail(kInvalidDomain);
}

Result<std::string> domain_to_ascii(const std::string& domain) {
  std::string ascii;
  if (needs_uts46(domain)) {
    auto mapped = uts46_to_ascii(domain);
    if (!mapped) return mapped;
    ascii = std::move(*mapped);
  } else {
    // Plain ASCII without a Punycode label is only lower-cased.
    ascii = ascii_lower(domain);
  }
  if (ascii.empty()) return fail(kInvalidDomain);
  for (char c : ascii) {
    // Checked after mapping, so a forbidden character produced by percent-decoding or by UTS #46
    // also fails.
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return fail(kForbiddenCharacter);
    }
  }
  return ascii;
}

Result<std::string> parse_opaque_host(std::u32string_view input) {
  std::string out;
  for (char32_t c : input) {
    if (is_forbidden_host_code_point(c)) return fail(kForbiddenCharacter);
    // An opaque host escapes only C0 controls and non-ASCII bytes.
    append_percent_encoded(out, c, PercentEncodeSet::C0Control);
  }
  return out;
}

}  // namespace

Result<std::string> parse_host(std::u32string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // A '[' without a closing ']' fails as IPv6.
    if (input.back() != ']' || input.size() < 2) return fail(kInvalidIpv6);
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return fail(address.error());
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);
  std::string encoded;
  for (char32_t c : input) append_utf8(encoded, c);
  // Escapes are decoded first, so "%41" reads as "a" after lower-casing. Decoded bytes that are
  // not valid UTF-8 become U+FFFD.
  auto ascii = domain_to_ascii(utf8_lossy(percent_decode(encoded)));
  if (!ascii) return ascii;
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

}  // namespace morvane
