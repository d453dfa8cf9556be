/*
 * UTF-8 decoding and text helpers. The private scanner sequence_length checks each sequence's lead
 * and continuation bytes and gives either its length or the span of bytes to replace. utf8_lossy,
 * is_valid_utf8, utf8_code_points and the trim functions all step through text with it, so they
 * agree on where a character starts and what counts as invalid. decode_at turns a checked sequence
 * into its code point, and append_utf8 goes the other way. The rest work on bytes: splitting on a
 * separator, ASCII-only case folding and excerpts cut after a number of code points for messages.
 */
#include "util/text.h"

#include <cstdint>

namespace morvane {
namespace {

// Length of the valid sequence at text[i], or 0 and the number of bytes that form the
// maximal invalid subpart in `bad`.
size_t sequence_length(std::string_view text, size_t i, size_t& bad) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  size_t need = 0;
  // Bounds for the first continuation byte only. They narrow by lead so that overlong forms,
  // surrogates (ED A0..BF) and values above U+10FFFF fail. E0 80 fails at once, since 0x80 < 0xA0.
  uint8_t lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, F5..FF and a lone continuation byte are never valid leads, so exactly one byte is
    // replaced.
    bad = 1;
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= text.size()) {
      // Text ends mid-sequence, and the lead plus the k - 1 continuations seen so far form one
      // invalid part. E2 82 at the end gives bad = 2 and a single U+FFFD.
      bad = k;
      return 0;
    }
    const uint8_t c = byte(i + k);
    const uint8_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) {
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

char32_t decode_at(std::string_view text, size_t i, size_t len) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  if (len == 1) return byte(i);
  // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. E2
  // 82 AC gives 0x2, then 0x82, then 0x20AC.
  char32_t c = byte(i) & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  return c;
}

char ascii_lower_byte(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t bad = 0;
    size_t len = sequence_length(bytes, i, bad);
    if (len > 0) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // Skips the maximal invalid subpart, which is at least one byte, so the loop always
      // advances.
      i += bad;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    size_t bad = 0;
    size_t len = sequence_length(bytes, i, bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::u32string utf8_code_points(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t bad = 0;
    size_t len = sequence_length(bytes, i, bad);
    if (len > 0) {
      out.push_back(decode_at(bytes, i, len));
      i += len;
    } else {
      out.push_back(U'\uFFFD');
      i += bad;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_white(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_start(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t bad = 0;
    size_t len = sequence_length(text, i, bad);
    // An invalid sequence stops the trim as a non-white character would.
    if (len == 0 || !is_white(decode_at(text, i, len))) break;
    i += len;
  }
  return text.substr(i);
}

std::string_view trim_white_end(std::string_view text) {
  size_t end = 0;  // end of the last character that is not white
  size_t i = 0;
  while (i < text.size()) {
    size_t bad = 0;
    size_t len = sequence_length(text, i, bad);
    // An invalid sequence counts as a non-white character, so it and everything before it is kept.
    if (len == 0) {
      i += bad;
      end = i;
      continue;
    }
    if (!is_white(decode_at(text, i, len))) end = i + len;
    i += len;
  }
  return text.substr(0, end);
}

std::string_view trim_white(std::string_view text) {
  return trim_white_start(trim_white_end(text));
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    // At the last part end is npos, and substr with npos takes the rest. "a,,b" gives "a", "",
    // "b".
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower_byte(c);
  return out;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower_byte(a[i]) != ascii_lower_byte(b[i])) return false;
  }
  return true;
}

std::size_t utf8_prefix_size(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each byte that is not a continuation byte (10xxxxxx) starts a character. The return is the
    // offset of the first start past the wanted count: "héllo" with 2 gives 3.
    const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_character && seen++ == characters) return i;
  }
  return text.size();
}

std::string excerpt(std::string_view text, std::size_t max_characters) {
  const std::size_t size = utf8_prefix_size(text, max_characters);
  // Nothing was cut, so no ellipsis is added.
  if (size == text.size()) return std::string(text);
  return std::string(text.substr(0, size)) + "…";
}

}  // namespace morvane
