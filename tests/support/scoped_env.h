#pragma once
// Sets or unsets environment variables for one test and restores them afterwards.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvane::testing {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // nullopt unsets the variable.
  void set(const std::string& name, std::optional<std::string> value);
  void unset(const std::string& name) { set(name, std::nullopt); }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace morvane::testing
