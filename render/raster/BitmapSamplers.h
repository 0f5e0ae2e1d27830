// The sampling procedures of bitmap fills: given a 16.16 bitmap position
// and a per-pixel step they produce run pixels (blue, green, red, alpha
// lanes), by point sampling or by one of the two generations of bilinear
// filtering, for bitmaps of format 3 (palette), 4 (RGB 555) and 5 (32-bit).
// The edge-safe samplers take one pixel anywhere, clamped to the bitmap.
//
// Invariant: the interior procedures never test bounds: the span painter
// cuts chunks so that every integer position lies inside the bitmap. Their
// right neighbour of the last column is column 0 and the lower neighbour of
// the last row is row 0 (clipped fills sample there only through the
// edge-safe samplers).
#pragma once

#include <cstdint>

#include "render/bitmap/SBitmapCore.h"
#include "render/raster/PixelFormats.h"

namespace render {

// The tail of a prepared bitmap fill that the samplers read.
struct BitmapFetchContext {
  const SBitmapCore* bitmap = nullptr;
  int32_t du = 0x10000, dv = 0;  // per device pixel, 16.16
  const BitmapColorTable* palette = nullptr;
  int32_t c = 0, d = 0x10000;
  // Read by the area-averaging filter only.
  bool clipped = false;      // footprints clamp to the edge pixels instead of wrapping
  bool transparent = false;  // pixels of alpha 0 count too
};

// Produces count pixels from (u, v), stepping by (du, dv), and stores the
// advanced position back.
using FetchProcedure = void (*)(const BitmapFetchContext& fetch, int32_t& u, int32_t& v, int32_t count,
                                RunPixel* out);

// Writes count point-sampled canvas pixels from (u, v) straight to
// destination (the first one's byte in the canvas row) and stores the
// advanced position back.
using CopyProcedure = void (*)(const BitmapFetchContext& fetch, int32_t& u, int32_t& v, int32_t count,
                               uint8_t* destination);

enum class BitmapFilter : uint8_t {
  kPoint,
  kBilinearOpaque,       // movies up to version 7, opaque fills: colour only, alpha 255
  kBilinearTransparent,  // movies up to version 7, all four channels
  kBilinear8,            // movies from version 8: weights in 1/256 texel
  // Movies from version 8 at best quality, minified: the mean of the
  // bitmap pixels under each device pixel's footprint, weighted by cover.
  kAreaAverage8,
};

// The procedure for a bitmap format and filter; null for formats without
// sampling (0 to 2, 6).
// The area-averaging filter wants a step of more than one pixel one way
// (max(|du|, |c|) or max(|dv|, |d|) above 0x10000).
FetchProcedure bitmapFetchProcedure(int32_t bitmapFormat, BitmapFilter filter);

// The direct copy from a bitmap format to a canvas format: RGB 555 (4)
// and the 32-bit formats (7, 8) from bitmap formats 3 to 5; null otherwise.
CopyProcedure bitmapCopyProcedure(int32_t canvasFormat, int32_t bitmapFormat);

// One pixel of a bitmap as 0xAARRGGBB (format 3 through the palette,
// format 4 with alpha 255); x, y must lie inside.
uint32_t bitmapPixelAt(const SBitmapCore& bitmap, const BitmapColorTable* palette, int32_t x, int32_t y);

// Edge-safe single pixels: positions outside take the edge pixels.
void bitmapSampleClamped(const SBitmapCore& bitmap, const BitmapColorTable* palette, int32_t x, int32_t y,
                         RunPixel* out);
void bitmapSampleBilinearEdge(const SBitmapCore& bitmap, const BitmapColorTable* palette, int32_t u,
                              int32_t v, RunPixel* out);
// Version 8 and later: the palette is the fill's, from its fetch context.
void bitmapSampleBilinearEdge8(const SBitmapCore& bitmap, int32_t u, int32_t v, RunPixel* out,
                               const BitmapFetchContext& fetch);

}  // namespace render
