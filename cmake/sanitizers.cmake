# Sanitizer builds and fuzzing instrumentation, each in a build directory of its own:
#   MORVANE_SANITIZE=address  AddressSanitizer with LeakSanitizer and UndefinedBehaviorSanitizer
#                             (scripts/test --sanitize, build-sanitize/)
#   MORVANE_SANITIZE=thread   ThreadSanitizer (scripts/test --tsan, build-tsan/)
#   MORVANE_FUZZ_COVERAGE=ON  libFuzzer's coverage feedback in every object, for real fuzzing
#                             campaigns (scripts/fuzz, build-fuzz/)
set(MORVANE_SANITIZE "" CACHE STRING "Build with sanitizers: address (with undefined) or thread")
option(MORVANE_FUZZ_COVERAGE "Instrument every object for libFuzzer's coverage feedback" OFF)

# Tests run slower there: the time limits of the slow ones are this many times longer.
set(MORVANE_TEST_TIME_SCALE 1)
set(sanitizer_flags)
if(MORVANE_SANITIZE STREQUAL "address")
  list(APPEND sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  set(MORVANE_TEST_TIME_SCALE 3)
elseif(MORVANE_SANITIZE STREQUAL "thread")
  list(APPEND sanitizer_flags -fsanitize=thread)
  set(MORVANE_TEST_TIME_SCALE 5)
elseif(NOT MORVANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "MORVANE_SANITIZE is address, thread or empty, not ${MORVANE_SANITIZE}")
endif()
if(sanitizer_flags)
  # Whole stacks in reports, also for leaks found by the fast unwinder.
  add_compile_options(${sanitizer_flags} -fno-omit-frame-pointer)
  add_link_options(${sanitizer_flags})
endif()
if(MORVANE_FUZZ_COVERAGE)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
