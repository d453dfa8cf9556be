# The default window icon is compiled into the launcher: it runs with no icons/ on disk.
set(WINDOW_ICON_PNG ${PROJECT_SOURCE_DIR}/icons/128x128.png)
set(WINDOW_ICON_SOURCE ${PROJECT_BINARY_DIR}/generated/window_icon_png.cpp)
add_custom_command(
  OUTPUT ${WINDOW_ICON_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${WINDOW_ICON_PNG} -DOUTPUT=${WINDOW_ICON_SOURCE}
          -DSYMBOL=window_icon_png -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
  DEPENDS ${WINDOW_ICON_PNG} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
  COMMENT "Embedding the window icon")
target_sources(morvane_core PRIVATE ${WINDOW_ICON_SOURCE})
