# Writes INPUT's bytes as a C++ source that defines `std::string_view SYMBOL()` in
# namespace morvane. Run with cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('[^']*',){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\nnamespace morvane {\n"
  "namespace {\nconstexpr char kBytes[${size}] = {\n${bytes}};\n}  // namespace\n\n"
  "std::string_view ${SYMBOL}() { return {kBytes, sizeof kBytes}; }\n\n}  // namespace morvane\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
