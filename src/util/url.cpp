/*
 * Parses absolute URL text into a Url with a state machine, and serializes URLs and their origins.
 * parse_url preprocesses the text into code points. Parser then feeds them one at a time, plus one
 * end marker, to consume, whose current State decides what each code point means; a state reads a
 * code point again by stepping the position back. Host text goes to parse_host, and every other
 * component is percent-encoded as it is appended. A Url therefore holds encoded parts that
 * serialize only joins. url_origin, same_origin and serialize_origin work on a parsed Url.
 */
#include "util/url.h"

#include "util/text.h"
#include "util/url_encoding.h"
#include "util/url_host.h"

namespace morvane {
namespace {

// An end marker outside the Unicode range, so no input code point can equal it.
constexpr char32_t kEof = 0xFFFFFFFF;
constexpr const char* kRelativeWithoutBase = "relative URL without a base";
constexpr const char* kEmptyHost = "empty host";
constexpr const char* kInvalidPort = "invalid port number";

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

bool is_single_dot(std::string_view s) { return s == "." || ascii_iequal(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || ascii_iequal(s, ".%2e") || ascii_iequal(s, "%2e.") ||
         ascii_iequal(s, "%2e%2e");
}

std::string to_utf8(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) append_utf8(out, c);
  return out;
}

// The input as code points, without leading and trailing C0 controls and spaces, and
// without any tab or line break.
std::u32string preprocess(std::string_view input) {
  // Invalid UTF-8 becomes U+FFFD here, so the parser sees only code points.
  std::u32string points = utf8_code_points(input);
  size_t begin = 0, end = points.size();
  while (begin < end && points[begin] <= 0x20) ++begin;
  while (end > begin && points[end - 1] <= 0x20) --end;
  std::u32string out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    char32_t c = points[i];
    // Tabs and line breaks inside the text are dropped, so "ht\ntp:" reads as "http:".
    if (c != 0x09 && c != 0x0A && c != 0x0D) out.push_back(c);
  }
  return out;
}

enum class State {
  SchemeStart,
  Scheme,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  PathOrAuthority,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment
};

class Parser {
 public:
  explicit Parser(std::u32string input) : input_(std::move(input)) {}

  Result<Url> run() {
    // A state that steps back at the end runs again with the end.
    for (;; ++p_) {
      // kEof is fed after the last code point. The loop stops once the end has been consumed with
      // the position at the end.
      const char32_t c = p_ < input_.size() ? input_[p_] : kEof;
      if (auto step = consume(c); !step) return tl::unexpected(step.error());
      if (p_ == input_.size()) break;
    }
    return std::move(url_);
  }

 private:
  // Looks at the code point after the current one.
  bool remaining_starts_with(char32_t c) const {
    return p_ + 1 < input_.size() && input_[p_ + 1] == c;
  }
  bool is_special() const { return url_.is_special(); }
  bool ends_component(char32_t c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (is_special() && c == '\\');
  }
  void back() { --p_; }  // wraps below zero on purpose: the loop's ++ brings it back

  // A file URL whose only segment is a drive letter such as "C:" keeps it, so ".." cannot climb
  // above the drive.
  void shorten_path() {
    if (url_.scheme == "file" && url_.path.size() == 1 &&
        is_normalized_windows_drive_letter(url_.path[0])) {
      return;
    }
    if (!url_.path.empty()) url_.path.pop_back();
  }

  Result<void> consume(char32_t c) {
    switch (state_) {
      case State::SchemeStart:
        if (is_ascii_alpha(c)) {
          // The scheme is collected lower-cased, so "HTTP:" gives "http".
          buffer_.push_back(ascii_lower(c));
          state_ = State::Scheme;
          return {};
        }
        return fail(kRelativeWithoutBase);

      case State::Scheme:
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer_.push_back(ascii_lower(c));
          return {};
        }
        // Any other character before ':' means the text has no scheme, which is an error without a
        // base URL.
        if (c != ':') return fail(kRelativeWithoutBase);
        url_.scheme = to_utf8(buffer_);
        buffer_.clear();
        if (url_.scheme == "file") {
          state_ = State::File;
        } else if (is_special()) {
          state_ = State::SpecialAuthoritySlashes;
        } else if (remaining_starts_with('/')) {
          state_ = State::PathOrAuthority;
          ++p_;
        } else {
          // Anything else after a non-special scheme's colon, as in "mailto:x", is one opaque
          // path.
          url_.has_opaque_path = true;
          state_ = State::OpaquePath;
        }
        return {};

      case State::SpecialAuthoritySlashes:
        state_ = State::SpecialAuthorityIgnoreSlashes;
        // Consumes both slashes of "//" at once. Otherwise the code point is read again, and the
        // next state skips any run of slashes and backslashes.
        if (c == '/' && remaining_starts_with('/')) {
          ++p_;
        } else {
          back();
        }
        return {};

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = State::Authority;
          back();
        }
        return {};

      case State::PathOrAuthority:
        if (c == '/') {
          state_ = State::Authority;
        } else {
          state_ = State::Path;
          back();
        }
        return {};

      case State::Authority:
        if (c == '@') {
          // Every '@' but the last belongs to the userinfo: an earlier one is kept as "%40" in
          // front of the text that follows. "a@b@h" gives username "a%40b" and host "h".
          if (at_sign_seen_) buffer_.insert(0, U"%40");
          at_sign_seen_ = true;
          for (char32_t b : buffer_) {
            // The first ':' across all userinfo parts separates username from password; later ones
            // are encoded into the password.
            if (b == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            append_percent_encoded(password_token_seen_ ? url_.password : url_.username, b,
                                   PercentEncodeSet::Userinfo);
          }
          buffer_.clear();
        } else if (ends_component(c)) {
          if (at_sign_seen_ && buffer_.empty()) return fail(kEmptyHost);
          // Rewinds to the first code point after the last '@' (buffer_ counts code points, as
          // input_ does), so the Host state reads host and port again. With "u@h/" at '/', buffer_
          // is "h" and the loop's ++ lands on 'h'.
          p_ -= buffer_.size() + 1;
          buffer_.clear();
          state_ = State::Host;
        } else {
          buffer_.push_back(c);
        }
        return {};

      case State::Host:
        // A colon inside "[...]" is part of an IPv6 address, not the start of a port.
        if (c == ':' && !inside_brackets_) {
          if (buffer_.empty()) return fail(kEmptyHost);
          auto host = parse_host(buffer_, !is_special());
          if (!host) return tl::unexpected(host.error());
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = State::Port;
        } else if (ends_component(c)) {
          back();
          if (is_special() && buffer_.empty()) return fail(kEmptyHost);
          auto host = parse_host(buffer_, !is_special());
          if (!host) return tl::unexpected(host.error());
          url_.host = std::move(*host);
          buffer_.clear();
          state_ = State::PathStart;
        } else {
          if (c == '[') inside_brackets_ = true;
          if (c == ']') inside_brackets_ = false;
          buffer_.push_back(c);
        }
        return {};

      case State::Port:
        if (is_ascii_digit(c)) {
          buffer_.push_back(c);
          return {};
        }
        if (!ends_component(c)) return fail(kInvalidPort);
        if (!buffer_.empty()) {
          uint32_t port = 0;
          for (char32_t d : buffer_) {
            // Checked after each digit, so a long run of digits fails before the value can
            // overflow.
            port = port * 10 + (d - '0');
            if (port > 65535) return fail(kInvalidPort);
          }
          if (default_port(url_.scheme) == port) {
            url_.port.reset();
          } else {
            url_.port = static_cast<uint16_t>(port);
          }
          buffer_.clear();
        }
        state_ = State::PathStart;
        back();
        return {};

      case State::File:
        // A file URL always has a host, which stays empty unless FileHost reads one.
        url_.host = "";
        if (c == '/' || c == '\\') {
          state_ = State::FileSlash;
        } else {
          state_ = State::Path;
          back();
        }
        return {};

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state_ = State::FileHost;
        } else {
          state_ = State::Path;
          back();
        }
        return {};

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          back();
          if (is_windows_drive_letter(to_utf8(buffer_))) {
            // A drive letter is no host: it becomes the first path segment.
            segment_ = to_utf8(buffer_);
            buffer_.clear();
            state_ = State::Path;
          } else if (buffer_.empty()) {
            url_.host = "";
            state_ = State::PathStart;
          } else {
            auto host = parse_host(buffer_, false);
            if (!host) return tl::unexpected(host.error());
            // A "localhost" host of a file URL serializes as the empty host.
            url_.host = *host == "localhost" ? std::string() : std::move(*host);
            buffer_.clear();
            state_ = State::PathStart;
          }
        } else {
          buffer_.push_back(c);
        }
        return {};

      case State::PathStart:
        if (is_special()) {
          state_ = State::Path;
          // For a special scheme the path always starts. A leading slash or backslash is consumed,
          // and anything else is read again as the first segment.
          if (c != '/' && c != '\\') back();
        } else if (c == '?') {
          url_.query = "";
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment = "";
          state_ = State::Fragment;
        } else if (c != kEof) {
          state_ = State::Path;
          if (c != '/') back();
        }
        return {};

      case State::Path:
        if (c == kEof || c == '/' || (is_special() && c == '\\') || c == '?' || c == '#') {
          const bool slash = c == '/' || (is_special() && c == '\\');
          if (is_double_dot(segment_)) {
            shorten_path();
            if (!slash) url_.path.emplace_back();
          } else if (is_single_dot(segment_)) {
            if (!slash) url_.path.emplace_back();
          } else {
            // In a file URL a leading "C|" becomes "C:".
            if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(segment_)) {
              segment_[1] = ':';
            }
            url_.path.push_back(segment_);
          }
          segment_.clear();
          if (c == '?') {
            url_.query = "";
            state_ = State::Query;
          } else if (c == '#') {
            url_.fragment = "";
            state_ = State::Fragment;
          }
        } else {
          // Code points are encoded as they arrive, so segment_ holds encoded text. That is why
          // the dot checks also accept "%2e" forms.
          append_percent_encoded(segment_, c, PercentEncodeSet::Path);
        }
        return {};

      case State::OpaquePath:
        if (c == '?') {
          url_.query = "";
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment = "";
          state_ = State::Fragment;
        } else if (c != kEof) {
          append_percent_encoded(url_.opaque_path, c, PercentEncodeSet::C0Control);
        }
        return {};

      case State::Query:
        if (c == '#' || c == kEof) {
          // The query is encoded only when it ends, with the scheme's set; a special scheme also
          // encodes "'".
          const auto set = is_special() ? PercentEncodeSet::SpecialQuery : PercentEncodeSet::Query;
          for (char32_t b : buffer_) append_percent_encoded(*url_.query, b, set);
          buffer_.clear();
          if (c == '#') {
            url_.fragment = "";
            state_ = State::Fragment;
          }
        } else {
          buffer_.push_back(c);
        }
        return {};

      case State::Fragment:
        if (c != kEof) append_percent_encoded(*url_.fragment, c, PercentEncodeSet::Fragment);
        return {};
    }
    return {};
  }

  std::u32string input_;
  size_t p_ = 0;
  State state_ = State::SchemeStart;
  std::u32string buffer_;  // the code points of the current component, as read
  std::string segment_;    // the current path segment, already percent-encoded
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  Url url_;
};

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool Url::is_special() const { return is_special_scheme(scheme); }

std::string Url::path_text() const {
  if (has_opaque_path) return opaque_path;
  std::string out;
  for (const auto& segment : path) out += "/" + segment;
  return out;
}

std::string Url::serialize() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    // Userinfo and "@" appear only when username or password is non-empty.
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (!has_opaque_path && path.size() > 1 && path[0].empty()) {
    // Keeps "scheme:/.//p" from reading back as a URL with a host.
    out += "/.";
  }
  out += path_text();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

Result<Url> parse_url(std::string_view input) { return Parser(preprocess(input)).run(); }

Origin url_origin(const Url& url) {
  if (url.scheme == "blob") {
    // A blob URL takes the origin of the http or https URL in its path; any other blob URL is
    // opaque.
    auto inner = parse_url(url.path_text());
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return url_origin(*inner);
    return OpaqueOrigin{};
  }
  if (url.scheme == "http" || url.scheme == "https" || url.scheme == "ws" || url.scheme == "wss" ||
      url.scheme == "ftp") {
    // A missing host gives an empty host text in the tuple.
    return TupleOrigin{url.scheme, url.host.value_or(""), url.port};
  }
  return OpaqueOrigin{};
}

bool same_origin(const Origin& a, const Origin& b) {
  const auto* ta = std::get_if<TupleOrigin>(&a);
  const auto* tb = std::get_if<TupleOrigin>(&b);
  // An opaque origin equals nothing, so two OpaqueOrigin values compare unequal.
  return ta != nullptr && tb != nullptr && *ta == *tb;
}

std::string serialize_origin(const Origin& origin) {
  const auto* tuple = std::get_if<TupleOrigin>(&origin);
  if (tuple == nullptr) return "null";
  std::string out = tuple->scheme + "://" + tuple->host;
  if (tuple->port) out += ":" + std::to_string(*tuple->port);
  return out;
}

}  // namespace morvane
