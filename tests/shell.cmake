# Shell tests: the GTK/WebKitGTK shell and the GIO services, each test process on an X
# server and (where it needs one) a session bus of its own. End-to-end tests: the real
# launcher under Xvfb, driven through WebKitWebDriver by tests/e2e/*.test.mjs.

# Small programs the shell tests start as real child processes.
add_executable(opener_probe shell/probes/opener_probe.cpp)
target_link_libraries(opener_probe PRIVATE morvane_core)
# A desktop panel for the end-to-end tests: clicks the tray icon over D-Bus.
add_executable(tray_host shell/probes/tray_host.cpp shell/probes/menu_layout.cpp)
target_link_libraries(tray_host PRIVATE PkgConfig::GIO)
set_target_properties(tray_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

file(GLOB SHELL_TEST_SOURCES CONFIGURE_DEPENDS shell/*.cpp)
add_executable(shell_tests ${SHELL_TEST_SOURCES} shell/probes/menu_layout.cpp ${EMBEDDED_PAGE_SOURCES})
target_link_libraries(shell_tests PRIVATE morvane_shell morvane_test_support GTest::gtest)
target_compile_definitions(shell_tests PRIVATE
  MORVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}" MORVANE_BINARY_DIR="${PROJECT_BINARY_DIR}"
  OPENER_PROBE="$<TARGET_FILE:opener_probe>")
add_dependencies(shell_tests opener_probe)
gtest_discover_tests(shell_tests DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
  "MORVANE_TELEMETRY=off;GDK_BACKEND=x11;WEBKIT_DISABLE_DMABUF_RENDERER=1;NO_AT_BRIDGE=1")

# The leak check's own check (AddressSanitizer build): the bridge's test linked with a
# jsc_value_new_string that keeps the first script value the bridge makes. LeakSanitizer
# must report it through the bridge's frames: a line of tests/sanitizers/lsan.supp broad
# enough to hide a leak of the project's own fails this test.
if(MORVANE_SANITIZE STREQUAL "address")
  add_executable(bridge_leak_probe shell/ipc_bridge_test.cpp shell/main_loop_helpers.cpp
    shell/shell_test_main.cpp sanitizers/leak_one_script_value.cpp ${EMBEDDED_PAGE_SOURCES})
  target_link_libraries(bridge_leak_probe PRIVATE morvane_shell morvane_test_support GTest::gtest
    ${CMAKE_DL_LIBS})
  add_test(NAME leak_check.ScriptValueLeakedThroughTheBridge COMMAND bridge_leak_probe)
  set_tests_properties(leak_check.ScriptValueLeakedThroughTheBridge PROPERTIES
    ENVIRONMENT "MORVANE_TELEMETRY=off;GDK_BACKEND=x11;WEBKIT_DISABLE_DMABUF_RENDERER=1;NO_AT_BRIDGE=1"
    PASS_REGULAR_EXPRESSION "LeakSanitizer: detected memory leaks.*jsc_value_to_string.*IpcBridge::handle")
endif()

# The launcher with the end-to-end tests' extra commands, beside the real one (so it finds
# build/mvctl the same way). It gives the user's input through the X server's XTEST
# extension.
pkg_check_modules(XTEST REQUIRED IMPORTED_TARGET x11 xtst)
add_executable(morvane-desktop-e2e e2e/e2e_launcher.cpp ${EMBEDDED_PAGE_SOURCES})
target_link_libraries(morvane-desktop-e2e PRIVATE morvane_shell PkgConfig::XTEST)
set_target_properties(morvane-desktop-e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# The launcher as a development build makes it, for the end-to-end test with the page's
# development server.
add_executable(morvane-desktop-devpage ${PROJECT_SOURCE_DIR}/src/main.cpp ${EMBEDDED_PAGE_SOURCES})
target_link_libraries(morvane-desktop-devpage PRIVATE morvane_shell)
target_compile_definitions(morvane-desktop-devpage PRIVATE MORVANE_DEV_PAGE)
set_target_properties(morvane-desktop-devpage PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# End-to-end tests: Node's own test runner and a WebDriver client of ours (tests/e2e).
find_program(NODE_EXECUTABLE node)
find_program(WEBKIT_WEBDRIVER WebKitWebDriver)
if(NODE_EXECUTABLE AND WEBKIT_WEBDRIVER)
  file(GLOB E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*.test.mjs)
  math(EXPR e2e_timeout "300 * ${MORVANE_TEST_TIME_SCALE}")
  foreach(test_file ${E2E_TESTS})
    get_filename_component(test_name ${test_file} NAME_WE)
    add_test(NAME e2e.${test_name} COMMAND ${NODE_EXECUTABLE} --test --test-reporter=tap ${test_file})
    set_tests_properties(e2e.${test_name} PROPERTIES TIMEOUT ${e2e_timeout} ENVIRONMENT
      "MORVANE_TELEMETRY=off;MORVANE_BINARY_DIR=${PROJECT_BINARY_DIR};WEBKIT_WEBDRIVER=${WEBKIT_WEBDRIVER}")
  endforeach()
endif()

# The launch benchmark's programs (bench/launch/measure): the bare WebKitGTK window it
# compares the launcher with, and the probes that time the first paint, sum memory and
# sample each process's idle CPU.
add_executable(bare_webview ${PROJECT_SOURCE_DIR}/bench/launch/bare_webview.cpp
  ${EMBEDDED_PAGE_SOURCES})
target_link_libraries(bare_webview PRIVATE morvane_shell PkgConfig::GTK)
pkg_check_modules(X11 IMPORTED_TARGET x11)
if(X11_FOUND)
  add_library(launch_probe_support STATIC ${PROJECT_SOURCE_DIR}/bench/launch/probe_support.cpp)
  target_link_libraries(launch_probe_support PUBLIC PkgConfig::X11)
  # Launch time and memory; idle CPU and memory over time.
  foreach(probe paint_probe idle_probe)
    add_executable(${probe} ${PROJECT_SOURCE_DIR}/bench/launch/${probe}.cpp)
    target_link_libraries(${probe} PRIVATE launch_probe_support)
  endforeach()
endif()
