# libFuzzer targets, one per reader of outside input (tests/fuzz/NAME_fuzz.cpp), with clang
# only. Each is also a test, fuzz.NAME, that runs the target once over every input of its
# seed corpus (tests/fuzz/corpus/NAME/) without fuzzing; scripts/fuzz NAME [SECONDS] runs a
# real campaign in a build made for it. Not in the ThreadSanitizer build: they read on one
# thread.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR MORVANE_SANITIZE STREQUAL "thread")
  return()
endif()

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
add_custom_target(fuzz_targets)
foreach(source ${FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${name})
  add_executable(fuzz_${name} ${source} ${EMBEDDED_PAGE_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE morvane_core)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  add_dependencies(fuzz_targets fuzz_${name})
  add_test(NAME fuzz.${name}
           COMMAND fuzz_${name} -runs=0 -timeout=60 ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
endforeach()
