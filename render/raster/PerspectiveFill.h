// Mapped bitmap fills (fill type 6): the perspective mapping from device
// pixels back to bitmap coordinates (U / W and V / W as linear forms in the
// device x and y), the samplers for 32-bit and 555 sources that fill runs
// through it, and the run, span and per-pixel procedures of the fill.
//
// Invariant: every sample lies inside the bitmap: clamped mappings clamp to
// the last full texel, repeating ones scale a 16-bit fraction by the repeat
// size, and a bitmap one pixel across reads column (or row) 0 only.
#pragma once

#include <cstdint>

#include "render/raster/PixelFormats.h"

namespace render {

class RColor;

// U, V, W: coefficient of device x, coefficient of device y, constant.
struct PerspectiveMapping {
  float u[3] = {65536, 0, 0};
  float v[3] = {0, 65536, 0};
  float w[3] = {0, 0, 1};
  // 16.16 clamp limits when the first is 0x7FFF or more, else the repeat
  // sizes of normalised texture coordinates (0 keeps column or row 0).
  int32_t limitU = 0, limitV = 0;
  float offsetX = 0, offsetY = 0;  // added to the pixel before mapping
};

// Builds the mapping of a bitmap of width x height laid on the plane through
// origin spanned by xEdge and yEdge (eye space), seen along the eye rays
// r = (sx (X + cx), sy (Y + cy), focal) with rayScales = (sx, cx, sy, cy).
void setPerspectiveMapping(PerspectiveMapping* mapping, const float origin[3], const float xEdge[3],
                           const float yEdge[3], float focal, int32_t width, int32_t height,
                           const float rayScales[4]);

// The per-run state: U, V, W at the first pixel, their steps per pixel.
struct PerspectiveSamplerState {
  double u, v, w;
  double du, dv, dw;
  int32_t limitU, limitV;
  int32_t width, height;  // of the sampled bitmap
};
// The state of a run starting at pixel (x, y).
PerspectiveSamplerState perspectiveState(const PerspectiveMapping& mapping, int32_t x, int32_t y,
                                         int32_t width, int32_t height);

// count pixels of a 32-bit (0xAARRGGBB) or 555 source into run, advancing
// the state; smooth blends the four neighbours, clamp is the clamped mode.
void perspectiveSample32(PerspectiveSamplerState& state, const uint8_t* bits, int32_t rowBytes, int32_t count,
                         RunPixel* run, bool smooth, bool clamp);
void perspectiveSample555(PerspectiveSamplerState& state, const uint8_t* bits, int32_t rowBytes,
                          int32_t count, RunPixel* run, bool smooth, bool clamp);

// The fill's procedures: sampled pixels x1..x2-1 of the current row (the
// fill's `sample`), the span form in chunks of kMaxRun, and the per-pixel
// fetch of the coverage flush (the colour lookup applied, left in pixel).
void perspectiveSampleRun(RColor* colour, int32_t x1, int32_t x2, RunPixel* run);
void perspectiveSpan(RColor* colour, int32_t x1, int32_t x2, int32_t flag);
void mappedBitmapFetchPixel(RColor* colour, int32_t x);

}  // namespace render
