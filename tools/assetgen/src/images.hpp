// Images we ship: specimen frames (WebP with alpha), the brand mark and artwork, product views,
// and the window icon. Drawn with cairo; encoded by cairo (PNG) and libwebp.
#pragma once
#include <cairo.h>

#include <string>
#include <vector>

#include "audio_io.hpp"

namespace ulma {

constexpr int SPECIMEN_FRAMES = 60;
constexpr int SPECIMEN_SIZE = 600;
// form 1: "specimen" (turntable), form 2: "specimen2" (metamorph); frame 0..59.
Bytes specimen_frame(int form, int frame);

// The product mark's outline as SVG path data in a 24 × 24 box (two rosettes).
std::string mark_path_data();
std::string mark_svg();
std::string hero_fallback_svg();
Bytes cymatic_png();
Bytes product_png(const std::string& name);  // instrument-create, field-ready, player-edition
const std::vector<std::string>& product_names();

Bytes icon_png(int px);
Bytes icon_rgba32();  // 32 × 32 × 4 bytes, straight (not premultiplied) RGBA

// Helpers shared by the image files.
Bytes surface_png(cairo_surface_t* s);
std::vector<uint8_t> surface_rgba(cairo_surface_t* s);  // straight alpha, row-major
void rosette(cairo_t* cr, double cx, double cy, double R, int lobes, double amp);

}  // namespace ulma
