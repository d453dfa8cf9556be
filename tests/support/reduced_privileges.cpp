/*
 * Lowers the calling thread's file-override capabilities for a scope, and runs code in a child
 * process under a user id the password database lacks.
 */
#include "reduced_privileges.h"

#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "child_run.h"

namespace morvane::testing {
namespace {

// The raw calls act on the calling thread only (glibc has no wrapper that would
// spread them to every thread).
bool get_caps(__user_cap_data_struct* data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool set_caps(const __user_cap_data_struct* data) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

// capability / 32 picks the word and capability % 32 the bit: capability 33 is bit 1 of word 1.
constexpr __u32 bit(int capability) { return 1u << (capability % 32); }

}  // namespace

WithoutFileOverride::WithoutFileOverride() {
  if (!get_caps(saved_)) return;
  __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
  std::copy(std::begin(saved_), std::end(saved_), std::begin(reduced));
  for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    // Only the effective set shrinks; the permitted set keeps the bits, so the destructor can
    // restore saved_.
    reduced[capability / 32].effective &= ~bit(capability);
  }
  changed_ = set_caps(reduced);
  ok_ = changed_;
}

WithoutFileOverride::~WithoutFileOverride() {
  if (changed_) set_caps(saved_);
}

bool run_as_unknown_user(const std::function<void()>& body) {
  if (geteuid() != 0) return false;
  uid_t unknown = 2147483000;
  while (getpwuid(unknown) != nullptr) --unknown;
  return run_in_child([&] {
    if (setgid(unknown) != 0 || setuid(unknown) != 0) _exit(2);
    body();
  });
}

}  // namespace morvane::testing
