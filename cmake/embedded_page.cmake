# The control-panel page compiled into the launcher: ui/ is built into dist/ with npm, then
# embed_assets compresses every file of dist/ into a generated source. The launcher then
# runs with no dist/ on disk. Sets EMBEDDED_PAGE_SOURCES for the targets that serve it.

add_executable(embed_assets tools/embed_assets/main.cpp tools/embed_assets/render_source.cpp)
target_link_libraries(embed_assets PRIVATE morvane_core)

set(PAGE_DIR ${PROJECT_SOURCE_DIR}/dist)
set(PAGE_SOURCE ${PROJECT_BINARY_DIR}/generated/embedded_page.cpp)

file(GLOB_RECURSE UI_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/ui/src/* ${PROJECT_SOURCE_DIR}/ui/public/*)
list(APPEND UI_SOURCES
  ${PROJECT_SOURCE_DIR}/ui/index.html ${PROJECT_SOURCE_DIR}/ui/package.json
  ${PROJECT_SOURCE_DIR}/ui/package-lock.json ${PROJECT_SOURCE_DIR}/ui/vite.config.ts
  ${PROJECT_SOURCE_DIR}/ui/tsconfig.json)
find_program(NPM_EXECUTABLE npm REQUIRED)

# Vite empties dist/ and writes every file anew, so index.html stands for the whole build.
add_custom_command(
  OUTPUT ${PAGE_DIR}/index.html
  COMMAND ${NPM_EXECUTABLE} run build --silent
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/ui
  DEPENDS ${UI_SOURCES}
  COMMENT "Building the control-panel page into dist/"
  VERBATIM)

add_custom_command(
  OUTPUT ${PAGE_SOURCE}
  COMMAND embed_assets ${PAGE_DIR} ${PAGE_SOURCE}
  DEPENDS embed_assets ${PAGE_DIR}/index.html
  COMMENT "Embedding dist/ into the launcher"
  VERBATIM)

# One object library, so that the launcher and the tests share one compiled table.
add_library(morvane_embedded_page OBJECT ${PAGE_SOURCE})
target_link_libraries(morvane_embedded_page PRIVATE morvane_core)
set(EMBEDDED_PAGE_SOURCES $<TARGET_OBJECTS:morvane_embedded_page>)
