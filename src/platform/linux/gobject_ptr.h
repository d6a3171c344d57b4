// Owning pointers for GObjects: one unref, whatever the way out.
#pragma once

#include <glib-object.h>

#include <memory>

namespace calventa::platform {

template <class T>
struct GObjectDeleter {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};

template <class T>
using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

}  // namespace calventa::platform
