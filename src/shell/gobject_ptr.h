#pragma once
// Owning pointers for GLib objects, so early returns never leak a reference.

#include <glib-object.h>

#include <memory>

namespace morvane {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// A weak reference to a GLib object, for what may outlive it (a callback's data): it never
// keeps the object alive.
template <class T>
class GWeakPtr {
 public:
  explicit GWeakPtr(T* object) { g_weak_ref_init(&ref_, object); }
  ~GWeakPtr() { g_weak_ref_clear(&ref_); }
  GWeakPtr(const GWeakPtr&) = delete;
  GWeakPtr& operator=(const GWeakPtr&) = delete;

  // The object, with a reference of its own; null once it is gone.
  GObjectPtr<T> get() { return GObjectPtr<T>(static_cast<T*>(g_weak_ref_get(&ref_))); }

 private:
  GWeakRef ref_;
};

}  // namespace morvane
