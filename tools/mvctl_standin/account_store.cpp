/*
 * Keeps hand-offs, tokens, one-time codes and browser sessions in memory behind one mutex. Every
 * public method except session_known first drops hand-offs and codes whose time has passed, so
 * expiry takes effect at the next call. Tokens and sessions are never dropped. Each step of the
 * chain mints fresh random hex from the OS.
 */
#include "account_store.h"

#include <array>

#include <fmt/format.h>

#include "platform/os_random.h"

namespace standin {
namespace {

// bytes must not exceed 32, the buffer's size. Each byte becomes two hex digits, so 16 bytes give
// 32 characters.
std::string random_hex(size_t bytes) {
  std::array<uint8_t, 32> buffer{};
  morvane::fill_os_random(std::span<uint8_t>(buffer.data(), bytes));
  std::string out;
  for (size_t i = 0; i < bytes; ++i) out += fmt::format("{:02x}", buffer[i]);
  return out;
}

}  // namespace

AccountStore::AccountStore(std::chrono::seconds handoff_lifetime,
                           std::chrono::seconds code_lifetime)
    : handoff_lifetime_(handoff_lifetime), code_lifetime_(code_lifetime) {}

void AccountStore::drop_expired(Clock::time_point now) {
  // An entry is gone at the very instant it expires, because the comparison is <=.
  std::erase_if(handoffs_, [now](const auto& entry) { return entry.second.expires <= now; });
  std::erase_if(codes_, [now](const auto& entry) { return entry.second.expires <= now; });
}

HandoffGrant AccountStore::begin_handoff() {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  drop_expired(now);
  // The id comes from 16 random bytes and the secret from 32, giving 32 and 64 hex characters.
  // expires_in reports the lifetime in whole seconds, 600 by default.
  HandoffGrant grant{random_hex(16), random_hex(32),
                     static_cast<uint64_t>(handoff_lifetime_.count())};
  // A hand-off with no token is one that still waits for the user.
  handoffs_[grant.id] = Handoff{grant.secret, now + handoff_lifetime_, std::nullopt};
  return grant;
}

bool AccountStore::handoff_waiting(const std::string& id) {
  std::lock_guard lock(mutex_);
  drop_expired(Clock::now());
  auto it = handoffs_.find(id);
  return it != handoffs_.end() && !it->second.token;
}

bool AccountStore::complete_handoff(const std::string& id) {
  std::lock_guard lock(mutex_);
  drop_expired(Clock::now());
  auto it = handoffs_.find(id);
  // A hand-off that already has a token is refused, so a second Continue cannot mint a second
  // token.
  if (it == handoffs_.end() || it->second.token) return false;
  it->second.token = random_hex(32);
  // The token is also recorded in tokens_, so launcher_code keeps accepting it after poll erases
  // the hand-off.
  tokens_.insert(*it->second.token);
  return true;
}

PollAnswer AccountStore::poll(const std::string& id, const std::string& secret) {
  std::lock_guard lock(mutex_);
  drop_expired(Clock::now());
  auto it = handoffs_.find(id);
  if (it == handoffs_.end()) return {PollAnswer::State::Unknown, {}};
  // A wrong secret leaves the hand-off in place, so the launcher that holds the right secret can
  // still poll.
  if (!same_secret(secret, it->second.secret)) return {PollAnswer::State::WrongSecret, {}};
  if (!it->second.token) return {PollAnswer::State::Pending, {}};
  PollAnswer answer{PollAnswer::State::Completed, *it->second.token};
  // Erasing the hand-off here is what hands the token out only once.
  handoffs_.erase(it);
  return answer;
}

std::optional<std::string> AccountStore::launcher_code(const std::string& token) {
  std::lock_guard lock(mutex_);
  const auto now = Clock::now();
  drop_expired(now);
  if (tokens_.count(token) == 0) return std::nullopt;
  std::string code = random_hex(16);
  // A code lives for code_lifetime_, 60 seconds by default.
  codes_[code] = Code{now + code_lifetime_};
  return code;
}

std::optional<std::string> AccountStore::redeem_code(const std::string& code) {
  std::lock_guard lock(mutex_);
  drop_expired(Clock::now());
  // erase returns how many entries it removed, so the check and the spending happen in one step
  // and a code works only once.
  if (codes_.erase(code) == 0) return std::nullopt;
  std::string session = random_hex(16);
  sessions_.insert(session);
  return session;
}

bool AccountStore::session_known(const std::string& session) {
  std::lock_guard lock(mutex_);
  return sessions_.count(session) > 0;
}

// An empty expected value never matches, which also keeps the modulo below from dividing by zero.
// A length mismatch sets diff before the loop, so presenting "ab" against "abc" fails even though
// every compared character agrees.
bool same_secret(const std::string& presented, const std::string& expected) {
  if (expected.empty()) return false;
  unsigned char diff = presented.size() == expected.size() ? 0 : 1;
  for (size_t i = 0; i < presented.size(); ++i) {
    diff |= static_cast<unsigned char>(presented[i] ^ expected[i % expected.size()]);
  }
  return diff == 0;
}

}  // namespace standin
