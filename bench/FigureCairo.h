// Cairo's side of the figure benchmarks: an image surface of the stage's
// size painted white each frame, and the figures of bench/FigureSet.h as
// cairo paths (a quadratic curve raised to the cubic with the same shape).
#pragma once

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdint>

#include "bench/FigureSet.h"

namespace bench {

class CairoStage {
 public:
  CairoStage(int32_t width, int32_t height)
      : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
        m_cr(cairo_create(m_surface)) {}
  ~CairoStage() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
  }
  CairoStage(const CairoStage&) = delete;
  CairoStage& operator=(const CairoStage&) = delete;

  cairo_t* begin() {
    cairo_identity_matrix(m_cr);
    cairo_set_source_rgb(m_cr, 1, 1, 1);
    cairo_paint(m_cr);
    return m_cr;
  }
  void end() { cairo_surface_flush(m_surface); }

 private:
  cairo_surface_t* m_surface;
  cairo_t* m_cr;
};

// The cairo reference's timed loop: each iteration draws a frame on the
// stage (draw(cr) between begin and end); the items are counted per frame.
template <class Draw>
void timeCairoFrames(benchmark::State& state, CairoStage& stage, int64_t itemsPerFrame, Draw draw) {
  for (auto _ : state) {
    draw(stage.begin());
    stage.end();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * itemsPerFrame);
}

inline void setSource(cairo_t* cr, uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr, (rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

// The quadratic from the current point through (cx, cy) to (x, y).
inline void quadraticTo(cairo_t* cr, double cx, double cy, double x, double y) {
  double x0, y0;
  cairo_get_current_point(cr, &x0, &y0);
  cairo_curve_to(cr, x0 + 2 * (cx - x0) / 3, y0 + 2 * (cy - y0) / 3, x + 2 * (cx - x) / 3,
                 y + 2 * (cy - y) / 3, x, y);
}

// A GraphicsPath's commands and data appended to cairo's path.
inline void appendPath(cairo_t* cr, const figures::Path& path) {
  const double* d = path.data.data();
  for (int32_t command : path.commands) {
    if (command == 1) {
      cairo_move_to(cr, d[0], d[1]);
      d += 2;
    } else if (command == 2) {
      cairo_line_to(cr, d[0], d[1]);
      d += 2;
    } else {
      quadraticTo(cr, d[0], d[1], d[2], d[3]);
      d += 4;
    }
  }
  cairo_close_path(cr);
}

}  // namespace bench
