#pragma once
// Lets tests of unreadable files and of users without a home run as root too (CI runs the
// suite as root): root reads every file and has a home in the password database.

#include <linux/capability.h>

#include <functional>

namespace morvane::testing {

// While it lives, the calling thread has given up the capabilities that let root read,
// write and list any file whatever its mode; without them root is held to the mode bits
// like any user. Other threads keep theirs. Nothing changes for other users.
class WithoutFileOverride {
 public:
  WithoutFileOverride();
  ~WithoutFileOverride();
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

  // False when the capabilities could not be given up.
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool changed_ = false;
  __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3] = {};
};

// Runs `body` in a child process under a user id that the password database does not
// know, as for a user of a container without an entry there. True when the child ran
// it and no test assertion failed in it (failures are printed by the child). Only root
// can change its user id: false at once for others.
bool run_as_unknown_user(const std::function<void()>& body);

}  // namespace morvane::testing
