// Whether the view draws its pages without accelerated compositing. Where the only GL is a
// software renderer (no GPU device, or Mesa told to rasterise in software), compositing through
// it costs about three times the CPU of painting the page straight into the window, at half the
// frame rate and 140 MB more; on a real GPU WebKit's own choice stands.
#pragma once

#include <string>
#include <string_view>

namespace ulma {

struct GlFacts {
  // LIBGL_ALWAYS_SOFTWARE as set (empty when unset).
  std::string always_software;
  // Any GPU device node a GL driver could open (/dev/dri/renderD*, /dev/nvidiactl).
  bool gpu_device = false;
  // The user chose through WebKit's own WEBKIT_DISABLE_COMPOSITING_MODE /
  // WEBKIT_FORCE_COMPOSITING_MODE.
  bool webkit_override = false;
};

// Mesa's reading of a boolean variable: "1", "true", "yes" (any case) are true.
inline bool env_true(std::string_view v) {
  std::string s(v);
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s == "1" || s == "true" || s == "yes" || s == "y";
}

inline bool paint_without_compositing(const GlFacts& f) {
  if (f.webkit_override) return false;
  return env_true(f.always_software) || !f.gpu_device;
}

}  // namespace ulma
