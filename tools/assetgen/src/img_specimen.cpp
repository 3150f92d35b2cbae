// Specimen frames: an ivory wireframe lattice of a sum of real spherical harmonics, seen from a
// slight elevation. Form 1 turns once through its 60 frames; form 2 flows through its four
// mixtures (weights on a closed cycle) while turning once, so both loop seamlessly.
#include <webp/encode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "images.hpp"

namespace ulma {
namespace {

double factorial(int n) {
  double f = 1;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

// Associated Legendre P_l^m(x), m >= 0 (Condon–Shortley phase omitted: only |shape| matters).
double legendre(int l, int m, double x) {
  double pmm = 1;
  const double s = std::sqrt(std::max(0.0, 1 - x * x));
  for (int i = 1; i <= m; ++i) pmm *= (2 * i - 1) * s;
  if (l == m) return pmm;
  double pm1 = x * (2 * m + 1) * pmm;
  if (l == m + 1) return pm1;
  double pl = 0;
  for (int ll = m + 2; ll <= l; ++ll) {
    pl = ((2 * ll - 1) * x * pm1 - (ll + m - 1) * pmm) / (ll - m);
    pmm = pm1;
    pm1 = pl;
  }
  return pl;
}

struct Term {
  int l, m;
};
double ylm(Term t, double theta, double phi) {
  const double k =
      std::sqrt((2 * t.l + 1) / (4 * M_PI) * factorial(t.l - t.m) / factorial(t.l + t.m));
  return k * legendre(t.l, t.m, std::cos(theta)) * std::cos(t.m * phi);
}

// Peak |Y| over the sphere, so each term weighs the same in a mixture.
double term_peak(Term t) {
  double p = 0;
  for (int i = 0; i <= 180; ++i)
    for (int j = 0; j < 8; ++j)
      p = std::max(p, std::fabs(ylm(t, M_PI * i / 180, j * M_PI / (4.0 * std::max(1, t.m)))));
  return p;
}

constexpr int LAT = 18, LON = 36, SAMPLES = 144;

struct Form {
  std::vector<Term> terms;
  std::vector<double> peaks;
};

const Form& form_terms(int form) {
  static const Form f1 = [] {
    Form f{{{3, 2}, {4, 0}, {5, 3}}, {}};
    for (auto t : f.terms) f.peaks.push_back(term_peak(t));
    return f;
  }();
  static const Form f2 = [] {
    Form f{{{3, 2}, {5, 3}, {6, 4}, {4, 0}}, {}};
    for (auto t : f.terms) f.peaks.push_back(term_peak(t));
    return f;
  }();
  return form == 1 ? f1 : f2;
}

}  // namespace

Bytes specimen_frame(int form, int frame) {
  if (form != 1 && form != 2) throw std::invalid_argument("unknown specimen form");
  const Form& F = form_terms(form);
  const double phase = static_cast<double>(frame) / SPECIMEN_FRAMES;
  std::vector<double> w(F.terms.size(), 1.0);
  if (form == 2)
    for (size_t k = 0; k < w.size(); ++k) {
      const double c = 0.5 + 0.5 * std::cos(TAU * (phase - static_cast<double>(k) / w.size()));
      w[k] = 0.15 + c * c;
    }
  auto shape = [&](double th, double ph) {
    double v = 0;
    for (size_t k = 0; k < F.terms.size(); ++k) v += w[k] * ylm(F.terms[k], th, ph) / F.peaks[k];
    return v;
  };
  // Normalise radius per frame so the form keeps its size while it changes.
  double vmax = 1e-9;
  for (int i = 0; i <= 90; ++i)
    for (int j = 0; j < 180; ++j)
      vmax = std::max(vmax, std::fabs(shape(M_PI * i / 90, TAU * j / 180)));
  const double spin = TAU * phase, tilt = 0.38;
  const double S = SPECIMEN_SIZE, scale = S * 0.43;
  struct P {
    double x, y, z;
  };
  auto point = [&](double th, double ph) {
    const double r = 0.28 + 0.72 * std::fabs(shape(th, ph)) / vmax;
    double x = r * std::sin(th) * std::cos(ph + spin), y = r * std::sin(th) * std::sin(ph + spin),
           z = r * std::cos(th);
    const double y2 = y * std::cos(tilt) - z * std::sin(tilt),
                 z2 = y * std::sin(tilt) + z * std::cos(tilt);
    return P{S / 2 + x * scale, S / 2 - z2 * scale, y2};  // y2 < 0 is towards the viewer
  };
  // Segments bucketed by depth so each brightness is one path.
  constexpr int BINS = 10;
  std::array<std::vector<std::array<double, 4>>, BINS> bins;
  auto add = [&](P a, P b) {
    const double depth = std::clamp(0.5 - 0.5 * (a.z + b.z), 0.0, 1.0);
    bins[std::min(BINS - 1, static_cast<int>(depth * BINS))].push_back({a.x, a.y, b.x, b.y});
  };
  for (int i = 1; i < LAT; ++i) {
    const double th = M_PI * i / LAT;
    P prev = point(th, 0);
    for (int s = 1; s <= SAMPLES; ++s) {
      P p = point(th, TAU * s / SAMPLES);
      add(prev, p);
      prev = p;
    }
  }
  for (int j = 0; j < LON; ++j) {
    const double ph = TAU * j / LON;
    P prev = point(0, ph);
    for (int s = 1; s <= SAMPLES / 2; ++s) {
      P p = point(M_PI * s / (SAMPLES / 2), ph);
      add(prev, p);
      prev = p;
    }
  }
  cairo_surface_t* surf =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SPECIMEN_SIZE, SPECIMEN_SIZE);
  cairo_t* cr = cairo_create(surf);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int b = 0; b < BINS; ++b) {
    const double front = (b + 0.5) / BINS;
    cairo_set_source_rgba(cr, 0xee / 255.0, 0xe6 / 255.0, 0xd2 / 255.0,
                          0.10 + 0.85 * front * front);
    cairo_set_line_width(cr, 0.7 + 0.7 * front);
    for (const auto& s : bins[b]) {
      cairo_move_to(cr, s[0], s[1]);
      cairo_line_to(cr, s[2], s[3]);
    }
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  auto rgba = surface_rgba(surf);
  cairo_surface_destroy(surf);
  uint8_t* out = nullptr;
  const size_t len =
      WebPEncodeRGBA(rgba.data(), SPECIMEN_SIZE, SPECIMEN_SIZE, SPECIMEN_SIZE * 4, 80.0f, &out);
  if (len == 0) throw std::runtime_error("WebP encoding failed");
  Bytes webp(out, out + len);
  WebPFree(out);
  return webp;
}

}  // namespace ulma
