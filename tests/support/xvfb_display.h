#pragma once
// A private X server for one test process: Xvfb picks a free display number itself
// (-displayfd), so parallel test runs never collide.

#include <memory>
#include <string>

#include "util/result.h"

namespace morvane::testing {

class XvfbDisplay {
 public:
  // Starts Xvfb with one 1280x1024 screen; the name is ":N".
  static Result<std::unique_ptr<XvfbDisplay>> start();
  ~XvfbDisplay();
  const std::string& name() const { return name_; }

 private:
  XvfbDisplay(int pid, std::string name) : pid_(pid), name_(std::move(name)) {}
  int pid_;
  std::string name_;
};

}  // namespace morvane::testing
