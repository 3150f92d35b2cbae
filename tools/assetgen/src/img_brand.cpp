// Brand mark (two rosettes and a dot), the hero artwork and its fallback, and the window icon.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "images.hpp"
#include "rng.hpp"

namespace ulma {
namespace {

std::string fmt2(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// Twelve straight segments per lobe approximate the curve. With R 9.2, 8 lobes and amp 0.16 that
// is 96 segments, the radius runs from 7.73 to 10.67, and around (12, 12) the path starts at
// "M22.67 12.00". The last point repeats the first before Z closes the path.
std::string rosette_d(double cx, double cy, double R, int lobes, double amp) {
  std::string d;
  const int steps = 12 * lobes;
  for (int i = 0; i <= steps; ++i) {
    const double th = TAU * i / steps, r = R * (1 + amp * std::cos(lobes * th));
    d += (i == 0 ? "M" : "L") + fmt2(cx + r * std::cos(th)) + " " + fmt2(cy + r * std::sin(th));
  }
  return d + "Z";
}

// Write callback for cairo's PNG stream, which may deliver the file in several pieces, so each is
// appended. `closure` has to point to a Bytes.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int len) {
  auto* out = static_cast<Bytes*>(closure);
  out->insert(out->end(), data, data + len);
  return CAIRO_STATUS_SUCCESS;
}

// Returns a new surface that the caller must destroy. Pixels outside the disc stay transparent.
cairo_surface_t* draw_icon(int px) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
  cairo_t* cr = cairo_create(s);
  // The disc is laid out on a 32-unit square and the mark on a 28-unit one. At 32 px the disc
  // radius is 15.5, and the outer rosette peaks at 9.2 × 1.143 × 1.16 ≈ 12.2, well inside it.
  const double k = px / 32.0;
  cairo_arc(cr, px / 2.0, px / 2.0, 15.5 * k, 0, TAU);
  cairo_set_source_rgb(cr, 0x14 / 255.0, 0x12 / 255.0, 0x18 / 255.0);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0xe6 / 255.0, 0xe1 / 255.0, 0xd3 / 255.0);
  cairo_set_line_width(cr, 1.25 * k);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double u = px / 28.0;  // the 24-unit mark fills most of the disc
  rosette(cr, px / 2.0, px / 2.0, 9.2 * u, 8, 0.16);
  cairo_stroke(cr);
  rosette(cr, px / 2.0, px / 2.0, 5.1 * u, 6, 0.2);
  cairo_stroke(cr);
  // The stroke before this cleared the path, so the dot isn't joined to the rosette by a line.
  cairo_arc(cr, px / 2.0, px / 2.0, 1.9 * u, 0, TAU);
  cairo_fill(cr);
  // Releases only the drawing context; the surface has its own reference and outlives it.
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

}  // namespace

// Adds the closed outline to the current path without drawing it, so the caller strokes or fills.
// The geometry follows the same formula as rosette_d, and the two have to change together for icon
// and SVG to match.
void rosette(cairo_t* cr, double cx, double cy, double R, int lobes, double amp) {
  const int steps = 12 * lobes;
  for (int i = 0; i <= steps; ++i) {
    const double th = TAU * i / steps, r = R * (1 + amp * std::cos(lobes * th));
    if (i == 0)
      cairo_move_to(cr, cx + r * std::cos(th), cy + r * std::sin(th));
    else
      cairo_line_to(cr, cx + r * std::cos(th), cy + r * std::sin(th));
  }
  cairo_close_path(cr);
}

// Throws if cairo reports a failure. The surface still belongs to the caller, here as in
// surface_rgba.
Bytes surface_png(cairo_surface_t* s) {
  Bytes out;
  if (cairo_surface_write_to_png_stream(s, append, &out) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("PNG encoding failed");
  return out;
}

// Expects a 32-bit surface with alpha. Cairo stores colour already multiplied by alpha, in a
// native-endian word with alpha on top, so pixels are read as whole words and divided back. Rows
// are stepped by stride, which can be wider than the picture.
std::vector<uint8_t> surface_rgba(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* d = cairo_image_surface_get_data(s);
  std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p;
      std::memcpy(&p, d + y * stride + x * 4, 4);
      const uint32_t a = p >> 24;
      // Rounded division by alpha: a stored 64 at alpha 128 gives (64 × 255 + 64) / 128 = 128.
      // Alpha 0 gives 0 instead of dividing by zero, and the cap keeps rounding from passing 255.
      auto un = [a](uint32_t c) {
        return static_cast<uint8_t>(a ? std::min(255u, (c * 255 + a / 2) / a) : 0);
      };
      uint8_t* o = &out[(static_cast<size_t>(y) * w + x) * 4];
      o[0] = un((p >> 16) & 0xff);
      o[1] = un((p >> 8) & 0xff);
      o[2] = un(p & 0xff);
      o[3] = static_cast<uint8_t>(a);
    }
  }
  return out;
}

// Both outlines as subpaths of a single string, without the centre dot. The radii, lobes and
// amplitudes are repeated in mark_svg and draw_icon and must stay equal to keep one mark
// everywhere.
std::string mark_path_data() {
  return rosette_d(12, 12, 9.2, 8, 0.16) + " " + rosette_d(12, 12, 5.1, 6, 0.2);
}

std::string mark_svg() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 "
         "24\" "
         "fill=\"none\" stroke=\"#16151a\" stroke-width=\"1.15\" stroke-linejoin=\"round\">"
         "<title>ULMA</title>"
         "<path d=\"" +
         rosette_d(12, 12, 9.2, 8, 0.16) +
         "\"/>"
         "<path d=\"" +
         rosette_d(12, 12, 5.1, 6, 0.2) +
         "\"/>"
         "<circle cx=\"12\" cy=\"12\" r=\"1.9\" fill=\"#16151a\" stroke=\"none\"/></svg>\n";
}

std::string hero_fallback_svg() {
  std::string s =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" viewBox=\"0 0 1024 "
      "1024\" "
      "fill=\"none\" stroke-linejoin=\"round\">";
  for (int i = 0; i < 14; ++i) {
    // Radii run from 70 to 460. The last ring has amp 0.086 and peaks at about 499.6, so it still
    // fits the 512 half-width.
    const double R = 70 + i * 30.0, amp = 0.05 + 0.012 * (i % 5);
    // Lobes repeat every 4 rings and amplitudes every 5, so no two of the 14 rings share both. The
    // warm colour falls on the 12-lobed rings.
    const int lobes = 6 + 2 * (i % 4);
    const char* colour = i % 4 == 3 ? "#d4553a" : "#232c73";
    // Fades outwards, from 0.85 at the innermost ring to 0.265 at the outermost.
    const double op = 0.85 - i * 0.045;
    s += "<path d=\"" + rosette_d(512, 512, R, lobes, amp) + "\" stroke=\"" + colour +
         "\" stroke-width=\"1.4\" stroke-opacity=\"" + fmt2(op) + "\"/>";
  }
  s += "<circle cx=\"512\" cy=\"512\" r=\"18\" fill=\"#232c73\"/></svg>\n";
  return s;
}

Bytes cymatic_png() {
  // Sand gathers on the nodal lines of a plate mode; two modes blend and a disc bounds the plate.
  const int N = 1024;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, N, N);
  unsigned char* d = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  Rng rng("cymatic-field");
  const double ink[3] = {0x23, 0x2c, 0x73}, heat[3] = {0xd4, 0x55, 0x3a};
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const double u = (x + 0.5) / N * 2 - 1, v = (y + 0.5) / N * 2 - 1,
                   r = std::sqrt(u * u + v * v);
      // Swapping u and v flips the sign, so the value is zero on both diagonals, and everywhere if
      // n equals m.
      auto mode = [&](double n, double m) {
        return std::cos(n * M_PI * u / 2) * std::cos(m * M_PI * v / 2) -
               std::cos(m * M_PI * u / 2) * std::cos(n * M_PI * v / 2);
      };
      const double f = 0.5 * mode(11, 5) + 0.3 * mode(7, 13) + 0.2 * std::cos(14 * r) * mode(3, 9);
      // Darkest where f is zero and gone quickly beside it: f = 0.1 leaves about 1 %. The grain
      // takes one random draw per pixel, so the scan order is part of the picture.
      const double sand = std::exp(-(f * f) / 0.0022) * (0.7 + 0.3 * rng.uniform());
      // Full strength up to radius 0.92, fading to nothing at 0.97.
      const double disc = std::clamp((0.97 - r) / 0.05, 0.0, 1.0);
      const double ring = std::exp(-std::pow((r - 0.62) / 0.05, 2));
      const double k = std::clamp(sand * disc * (0.55 + 0.45 * (1 - r)), 0.0, 1.0);
      uint32_t px = 0;
      for (int c = 0; c < 3; ++c) {
        const double col = ink[c] * (1 - 0.7 * ring) + heat[c] * 0.7 * ring;
        // Blends from white at k = 0 to the ink colour at k = 1; the ink itself turns up to 70 %
        // warm around radius 0.62.
        const double val = 255 * (1 - k) + col * k;
        px |= static_cast<uint32_t>(std::lround(std::clamp(val, 0.0, 255.0))) << (8 * (2 - c));
      }
      std::memcpy(d + y * stride + x * 4, &px, 4);
    }
  }
  // Tells cairo the pixels were written behind its back, so the encoder doesn't use stale
  // contents.
  cairo_surface_mark_dirty(s);
  Bytes png = surface_png(s);
  cairo_surface_destroy(s);
  return png;
}

Bytes icon_png(int px) {
  cairo_surface_t* s = draw_icon(px);
  Bytes png = surface_png(s);
  cairo_surface_destroy(s);
  return png;
}

// Draws at 32 px and undoes the alpha multiplication, giving 4096 bytes.
Bytes icon_rgba32() {
  cairo_surface_t* s = draw_icon(32);
  auto rgba = surface_rgba(s);
  cairo_surface_destroy(s);
  return Bytes(rgba.begin(), rgba.end());
}

}  // namespace ulma
