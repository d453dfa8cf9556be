#pragma once
// The C++ source that defines embedded_page() for a built page table.

#include <string>

#include "assets/page_builder.h"

namespace morvane {

std::string render_page_source(const BuiltPage& page);

}  // namespace morvane
