// The pieces of a reference image drawn apart from the text engine, for
// the tests that hold a drawn field against FreeType and cairo: a glyph
// FreeType rendered, masked onto cairo in its current source, and a frame
// of ARGB pixels written as a PNG for ImageMagick to compare.
#pragma once

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace host::test {

// Masks the glyph in the face's slot (loaded with FT_LOAD_RENDER) onto cr
// with its pen origin at (origin, baseline); an empty bitmap draws nothing.
inline void maskRenderedGlyph(cairo_t* cr, FT_Face face, int32_t origin, int32_t baseline) {
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.width == 0 || bitmap.rows == 0) return;
  const int32_t stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, int32_t(bitmap.width));
  std::vector<unsigned char> mask(size_t(stride) * bitmap.rows, 0);
  for (uint32_t row = 0; row < bitmap.rows; ++row)
    std::memcpy(&mask[size_t(row) * size_t(stride)], bitmap.buffer + ptrdiff_t(row) * bitmap.pitch,
                bitmap.width);
  cairo_surface_t* glyphMask = cairo_image_surface_create_for_data(
      mask.data(), CAIRO_FORMAT_A8, int32_t(bitmap.width), int32_t(bitmap.rows), stride);
  cairo_mask_surface(cr, glyphMask, origin + face->glyph->bitmap_left, baseline - face->glyph->bitmap_top);
  cairo_surface_destroy(glyphMask);
}

// Writes width x height ARGB pixels, stride pixels a row, as a PNG; whether
// cairo wrote it.
inline bool writeArgbPng(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                         const std::string& path) {
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)),
                                          CAIRO_FORMAT_ARGB32, width, height, stride * 4);
  const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return written;
}

}  // namespace host::test
