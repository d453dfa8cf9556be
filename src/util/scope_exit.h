#pragma once
// Runs a step however the scope ends, by return or by exception: for state that must not
// stay taken (a slot claimed for an operation).

#include <utility>

namespace morvane {

template <class Step>
class ScopeExit {
 public:
  explicit ScopeExit(Step step) : step_(std::move(step)) {}
  ~ScopeExit() { step_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Step step_;
};

}  // namespace morvane
