#pragma once
// The stand-in server's accounts. There is one local user and no password: a sign-in
// hand-off completes when that user presses "Continue" on the authorize page. A completed
// hand-off gives the launcher a bearer token once; a token trades for one-time launcher
// codes, and a code opens a browser session (a cookie). Everything lives in memory, so a
// restarted server has forgotten every token (the launcher then signs in again).

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace standin {

struct HandoffGrant {
  std::string id;
  std::string secret;
  uint64_t expires_in = 0;  // seconds
};

struct PollAnswer {
  enum class State { Unknown, WrongSecret, Pending, Completed } state = State::Unknown;
  std::string token;  // for Completed
};

class AccountStore {
 public:
  using Clock = std::chrono::steady_clock;

  explicit AccountStore(std::chrono::seconds handoff_lifetime = std::chrono::seconds(600),
                        std::chrono::seconds code_lifetime = std::chrono::seconds(60));

  HandoffGrant begin_handoff();
  // A hand-off that still waits for the user (the authorize page shows it).
  bool handoff_waiting(const std::string& id);
  // The user pressed "Continue"; false for an unknown, expired or finished hand-off.
  bool complete_handoff(const std::string& id);
  // A completed hand-off hands out its token once and is then gone.
  PollAnswer poll(const std::string& id, const std::string& secret);

  // A one-time code for a token this server issued.
  std::optional<std::string> launcher_code(const std::string& token);
  // Spends a code; the id of a new browser session.
  std::optional<std::string> redeem_code(const std::string& code);
  bool session_known(const std::string& session);

 private:
  struct Handoff {
    std::string secret;
    Clock::time_point expires;
    std::optional<std::string> token;  // set once the user has signed in
  };
  struct Code {
    Clock::time_point expires;
  };

  void drop_expired(Clock::time_point now);

  const std::chrono::seconds handoff_lifetime_;
  const std::chrono::seconds code_lifetime_;
  std::mutex mutex_;
  std::map<std::string, Handoff> handoffs_;
  std::set<std::string> tokens_;
  std::map<std::string, Code> codes_;
  std::set<std::string> sessions_;
};

// Compares a presented secret with the expected one in time that does not depend on
// where they differ.
bool same_secret(const std::string& presented, const std::string& expected);

}  // namespace standin
