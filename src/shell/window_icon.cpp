/*
 * Decodes the PNG bytes with a pixbuf loader: one write, then a close that finishes the image.
 */
#include "shell/window_icon.h"

namespace morvane {

GdkPixbuf* decode_window_icon(std::string_view png) {
  if (png.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* icon = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    icon = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns its pixbuf; this extra reference, handed to the caller, outlives the unref
    // below.
    if (icon != nullptr) g_object_ref(icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}

}  // namespace morvane
