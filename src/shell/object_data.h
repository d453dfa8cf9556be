#pragma once
// A value that a GLib object owns: made on first use, deleted with the object.

#include <glib-object.h>

namespace morvane {

// The object's T under `key`, a default-made one the first time. On the object's thread.
template <class T>
T& object_data(gpointer object, const char* key) {
  auto* value = static_cast<T*>(g_object_get_data(G_OBJECT(object), key));
  if (value == nullptr) {
    value = new T;
    g_object_set_data_full(
        G_OBJECT(object), key, value, +[](gpointer data) { delete static_cast<T*>(data); });
  }
  return *value;
}

}  // namespace morvane
