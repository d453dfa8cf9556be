#pragma once
// Which sanitizer this build runs under, for the few places that must tell: gcc and clang
// announce it differently.

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_LEAK_CHECKED 1
#endif
#if defined(__SANITIZE_THREAD__)
#define MORVANE_TSAN 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define MORVANE_LEAK_CHECKED 1
#endif
#if __has_feature(thread_sanitizer)
#define MORVANE_TSAN 1
#endif
#endif
