# Shell tests: the GTK/WebKitGTK shell and the GIO services, each test process on an X
# server and (where it needs one) a session bus of its own. End-to-end tests: the real
# launcher under Xvfb, driven through WebKitWebDriver by tests/e2e/*.test.mjs.

if(NOT TARGET morvane_shell)
  return()
endif()

# Small programs the shell tests start as real child processes.
add_executable(opener_probe shell/probes/opener_probe.cpp)
target_link_libraries(opener_probe PRIVATE morvane_core)

file(GLOB SHELL_TEST_SOURCES CONFIGURE_DEPENDS shell/*.cpp)
add_executable(shell_tests ${SHELL_TEST_SOURCES})
target_link_libraries(shell_tests PRIVATE morvane_shell morvane_test_support GTest::gtest)
target_compile_definitions(shell_tests PRIVATE
  MORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}"
  OPENER_PROBE="$<TARGET_FILE:opener_probe>")
add_dependencies(shell_tests opener_probe)
gtest_discover_tests(shell_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
  "MORVANE_TELEMETRY=off;GDK_BACKEND=x11;WEBKIT_DISABLE_DMABUF_RENDERER=1;NO_AT_BRIDGE=1")
