// Product views (1440 × 900): drawn illustrations of the instrument, a staged field and the
// Player in the instrument's own palette — not screen captures. Each says so in its corner.
#include <functional>
#include <stdexcept>

#include "images.hpp"
#include "rng.hpp"

namespace ulma {
namespace {

// Draws one of three 1440 × 900 pictures with cairo and returns it as PNG bytes. product_png
// chooses the branch by name, and frame_chrome has to come first in it because it paints over the
// whole surface. The other helpers then draw on top in call order. They share one cairo context,
// so a colour or line width set by one stays in force for the next. Bends and branches come from
// an Rng seeded with the picture's name, which makes a repeated call draw the same random values.
struct Rgb {
  double r, g, b;
};
constexpr Rgb VOID_{0x0c / 255.0, 0x0b / 255.0, 0x0e / 255.0};
constexpr Rgb IVORY{0xe9 / 255.0, 0xe2 / 255.0, 0xcf / 255.0};
constexpr Rgb ASH{0x6c / 255.0, 0x67 / 255.0, 0x5f / 255.0};
constexpr Rgb COPPER{0xb8 / 255.0, 0x73 / 255.0, 0x33 / 255.0};
constexpr Rgb AMBER{0xd9 / 255.0, 0xa4 / 255.0, 0x41 / 255.0};
constexpr Rgb SAGE{0x8f / 255.0, 0xa8 / 255.0, 0x8a / 255.0};

void col(cairo_t* cr, Rgb c, double a = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, a); }

// The point (x, y) is the left end of the baseline, not the top corner. Cairo leaves its current
// point after the last glyph, which matters to path calls that join on to it.
void text(cairo_t* cr, double x, double y, double size, const char* s, Rgb c, double a = 1) {
  cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  col(cr, c, a);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, s);
}

void frame_chrome(cairo_t* cr, const char* title) {
  col(cr, VOID_);
  cairo_paint(cr);
  text(cr, 32, 44, 15, "ULMA · KV-07", IVORY, 0.9);
  text(cr, 210, 44, 11, title, ASH);
  col(cr, ASH, 0.35);
  cairo_set_line_width(cr, 1);
  cairo_move_to(cr, 0, 68.5);
  cairo_line_to(cr, 1440, 68.5);
  cairo_stroke(cr);
  text(cr, 1180, 884, 10, "illustration · drawn by ULMA", ASH, 0.8);
}

// Field lines of a dipole bent by a few voices, like the instrument's magnetic view.
void field_lines(cairo_t* cr, double cx, double cy, double R, Rng& rng) {
  const double sep = 0.09 * R;  // pole half-separation
  for (int l = 0; l < 40; ++l) {
    const double a0 = (l + 0.5) / 40 * TAU;
    const bool major = l % 3 == 0;
    col(cr, major ? IVORY : ASH, major ? 0.6 : 0.35);
    cairo_set_line_width(cr, 1);
    // Lines start on a small circle around the upper pole. With R = 330, sep is 29.7 and the
    // circle's radius about 11.9. The half step in a0 puts the first line at 4.5 degrees.
    double x = cx + 0.4 * sep * std::cos(a0), y = cy - sep + 0.4 * sep * std::sin(a0);
    cairo_move_to(cr, x, y);
    const double bend = rng.range(-0.5, 0.5);
    for (int i = 0; i < 900; ++i) {
      const double nx = x - cx, ny1 = y - (cy - sep), ny2 = y - (cy + sep);
      // The added 40 keeps both divisors above zero, even when a point lands on a pole.
      const double d1 = nx * nx + ny1 * ny1 + 40, d2 = nx * nx + ny2 * ny2 + 40;
      // The upper pole pushes and the lower pole pulls, each with a strength that falls off as one
      // over the distance.
      double fx = nx / d1 - nx / d2, fy = ny1 / d1 - ny2 / d2;
      // Dividing by the length leaves only a direction, so steps are about 2.5 pixels long however
      // strong the field is. The tiny addend covers a spot where push and pull cancel.
      const double m = std::hypot(fx, fy) + 1e-12;
      fx /= m;
      fy /= m;
      // A sideways share of the step, along (-fy, fx), that swings with i. As bend lies within
      // ±0.5, b stays within ±0.15 and the line still finds its way along the field.
      const double b = std::sin(i * 0.04 + l) * bend * 0.3;
      x += (fx - fy * b) * 2.5;
      y += (fy + fx * b) * 2.5;
      cairo_line_to(cr, x, y);
      // Ends the line near the lower pole or outside radius R. The test follows the drawing, so
      // the last segment may reach slightly past either limit.
      if (std::hypot(x - cx, y - (cy + sep)) < 0.3 * sep || std::hypot(x - cx, y - cy) > R) break;
    }
    cairo_stroke(cr);
  }
}

void bench(cairo_t* cr, double x0) {
  const char* rows[] = {"CARRIER 136.10", "BEAT 6.0",     "CUTOFF 2600", "RESONANCE 0.8",
                        "DRIVE 1.15",     "CHAMBER 0.32", "ECHO 0.18",   "SPREAD 0.5"};
  // The 8 has to match the number of rows.
  for (int i = 0; i < 8; ++i) {
    const double y = 120 + i * 56;
    text(cr, x0, y, 10, rows[i], ASH);
    col(cr, ASH, 0.4);
    cairo_rectangle(cr, x0, y + 12, 300, 2);
    cairo_fill(cr);
    col(cr, i == 2 ? COPPER : IVORY, 0.8);
    // The bar lengths are only a scattered pattern, not read from the labels. As 7 and 8 share no
    // factor, the remainders run 0, 7, 6, 5, 4, 3, 2, 1, giving widths from 60 to 263, inside the
    // 300 track.
    cairo_rectangle(cr, x0, y + 12, 60 + 29 * ((i * 7) % 8), 2);
    cairo_fill(cr);
  }
}

// Sets no line width itself and so uses the 1 left by the helpers called before it.
void console(cairo_t* cr) {
  const char* blocks[] = {"STATE", "PLAYED", "PULSE", "TUNE", "MIX", "CAPTURE"};
  col(cr, ASH, 0.35);
  cairo_move_to(cr, 0, 760.5);
  cairo_line_to(cr, 1440, 760.5);
  cairo_stroke(cr);
  for (int i = 0; i < 6; ++i) {
    const double x = 32 + i * 230;
    text(cr, x, 790, 10, blocks[i], ASH);
    col(cr, ASH, 0.5);
    cairo_rectangle(cr, x + 0.5, 804.5, 200, 40);
    cairo_stroke(cr);
    text(cr, x + 12, 829, 11,
         i == 0   ? "PLAYING"
         : i == 5 ? "TAPE · FREEZE"
                  : "—",
         i == 0 ? AMBER : IVORY, 0.8);
  }
}

}  // namespace

// These names must match the branches in product_png, which throws for a name it does not know.
const std::vector<std::string>& product_names() {
  static const std::vector<std::string> n = {"instrument-create", "field-ready", "player-edition"};
  return n;
}

Bytes product_png(const std::string& name) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1440, 900);
  cairo_t* cr = cairo_create(s);
  Rng rng("product-" + name);
  if (name == "instrument-create") {
    frame_chrome(cr, "L·06 MAGNETIC · CREATE A FIELD");
    field_lines(cr, 560, 410, 330, rng);
    bench(cr, 1080);
    console(cr);
  } else if (name == "field-ready") {
    frame_chrome(cr, "GUIDE A SESSION");
    field_lines(cr, 720, 400, 300, rng);
    // A mostly opaque dark panel mutes the field lines under the text. It has to be painted after
    // them and before the lettering.
    col(cr, VOID_, 0.82);
    cairo_rectangle(cr, 470, 250, 500, 330);
    cairo_fill(cr);
    col(cr, ASH, 0.6);
    cairo_rectangle(cr, 470.5, 250.5, 500, 330);
    cairo_stroke(cr);
    text(cr, 500, 295, 11, "GUIDE A SESSION", ASH);
    text(cr, 500, 335, 12, "FIELD READY", AMBER);
    text(cr, 500, 380, 24, "HARBOUR AT DUSK", IVORY);
    text(cr, 500, 420, 11, "A clean session surface for holding this field", ASH);
    text(cr, 500, 438, 11, "in a room.", ASH);
    const char* steps[] = {"01 STAGE", "02 START", "03 HOLD", "04 CLOSE"};
    for (int i = 0; i < 4; ++i) text(cr, 500 + i * 112, 478, 10, steps[i], i == 0 ? COPPER : ASH);
    col(cr, IVORY, 0.9);
    cairo_rectangle(cr, 500, 505, 190, 48);
    cairo_fill(cr);
    text(cr, 528, 535, 12, "START SESSION", VOID_);
    col(cr, ASH, 0.8);
    cairo_rectangle(cr, 710.5, 505.5, 230, 47);
    cairo_stroke(cr);
    text(cr, 738, 535, 12, "OPEN INSTRUMENT", IVORY);
  } else if (name == "player-edition") {
    frame_chrome(cr, "VASK PLAYER · KESTRINE");
    // A branching arbor, like the neural view.
    std::function<void(double, double, double, double, int)> branch =
        [&](double x, double y, double a, double len, int depth) {
          // Draws one limb as six short segments whose heading drifts by up to 0.27 radians each.
          // The final point and heading are where the child limbs begin.
          double px = x, py = y;
          cairo_move_to(cr, x, y);
          for (int i = 0; i < 6; ++i) {
            a += rng.range(-0.27, 0.27);
            px += std::cos(a) * len / 6;
            py += std::sin(a) * len / 6;
            cairo_line_to(cr, px, py);
          }
          col(cr, SAGE, 0.25 + 0.1 * (5 - depth) / 5.0);
          cairo_set_line_width(cr, 1);
          // Stroking before the recursion empties the path, so the children can build theirs on
          // the same context.
          cairo_stroke(cr);
          if (depth >= 5 || len < 20) return;
          // Roughly 28 in 100 forks have three children, the others two. Two children leave at
          // ±0.5 and three at -1, 0 and 1, times a random 0.5 to 1.0 radians.
          const int n = rng.uniform() > 0.72 ? 3 : 2;
          for (int k = 0; k < n; ++k)
            branch(px, py, a + (k - (n - 1) / 2.0) * rng.range(0.5, 1.0),
                   len * rng.range(0.62, 0.78), depth + 1);
        };
    // Limbs start about 0.9 radians apart with at most 0.7 of jitter, so they keep their order
    // around the centre.
    for (int t = 0; t < 7; ++t) branch(720, 400, t / 7.0 * TAU + rng.range(0, 0.7), 140, 0);
    col(cr, SAGE, 0.9);
    // The last stroke left no current point. Had there been one, cairo would have joined it to the
    // arc with a line.
    cairo_arc(cr, 720, 400, 7, 0, TAU);
    cairo_fill(cr);
    text(cr, 32, 800, 22, "KESTRINE", IVORY);
    text(cr, 32, 830, 11, "EDITION · 24:00 · SEALED", ASH);
    col(cr, IVORY, 0.9);
    cairo_rectangle(cr, 1180, 790, 140, 44);
    cairo_fill(cr);
    text(cr, 1214, 818, 12, "ENGAGE", VOID_);
    text(cr, 1340, 818, 11, "00:00", ASH);
  } else {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    throw std::invalid_argument("unknown product image: " + name);
  }
  cairo_destroy(cr);
  // The surface holds its own reference, so it outlives the context and is freed only after
  // encoding.
  Bytes png = surface_png(s);
  cairo_surface_destroy(s);
  return png;
}

}  // namespace ulma
