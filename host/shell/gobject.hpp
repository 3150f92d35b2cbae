// Ownership helpers for GLib/GObject values: one owner per reference, released on scope exit.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace ulma {

// Owns one reference to a GObject.
template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller owns (a *_new result).
  static GRef adopt(T* p) { return GRef(p); }
  // Adds a reference of its own.
  static GRef share(T* p) { return GRef(p ? static_cast<T*>(g_object_ref(p)) : nullptr); }
  GRef(const GRef& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~GRef() {
    if (p_) g_object_unref(p_);
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  explicit GRef(T* p) : p_(p) {}
  T* p_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GChars = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace ulma
