// The cairo image that the drawing tests compare their pixels with: a
// size x size ARGB32 surface (premultiplied, the canvas's word layout) in
// pixels, filled rectangles and paths, and the word of a pixel.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace player::test {

struct Cairo {
  explicit Cairo(int32_t size) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cr = cairo_create(surface);
  }
  ~Cairo() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  Cairo(const Cairo&) = delete;
  Cairo& operator=(const Cairo&) = delete;
  void source(uint32_t argb, double alpha = 1.0) {
    cairo_set_source_rgba(cr, (argb >> 16 & 255) / 255.0, (argb >> 8 & 255) / 255.0, (argb & 255) / 255.0,
                          (argb >> 24) / 255.0 * alpha);
  }
  void rect(double x0, double y0, double x1, double y1, uint32_t argb, double alpha = 1.0) {
    source(argb, alpha);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(cr);
  }
  // Fills the current path opaquely in 0xRRGGBB.
  void fill(uint32_t rgb) {
    source(0xFF000000 | rgb);
    cairo_fill(cr);
  }
  uint32_t at(int32_t x, int32_t y) {
    cairo_surface_flush(surface);
    const uint8_t* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x];
  }
  cairo_surface_t* surface;
  cairo_t* cr;
};

}  // namespace player::test
