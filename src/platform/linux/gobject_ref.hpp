#pragma once
// One reference to a GObject, let go with the owner: no object of the host
// is unreferenced by hand, so none is leaked or let go twice on an early return.

#include <glib-object.h>

#include <utility>

namespace pdv::platform::linux_host {

template <class T>
class GObjectRef {
 public:
  GObjectRef() = default;
  // Takes over a reference the caller already holds (a new object).
  static GObjectRef adopt(T* object) { return GObjectRef(object); }
  // Takes a reference of its own.
  static GObjectRef share(T* object) {
    return GObjectRef(object == nullptr ? nullptr : static_cast<T*>(g_object_ref(object)));
  }

  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  explicit GObjectRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

}  // namespace pdv::platform::linux_host
