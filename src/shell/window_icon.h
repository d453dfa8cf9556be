#pragma once
// The default window icon from the PNG bytes of the application context.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string_view>

namespace morvane {

// A new pixbuf, or null when the bytes are empty or no image.
GdkPixbuf* decode_window_icon(std::string_view png);

}  // namespace morvane
