// The 2D drawing context of a memory canvas, for what the host draws
// itself (device text and its decorations): filled rectangles, 1-pixel
// segments, glyph coverage masks, a rectangular clip, and a transform of
// translations, scales and flips, which a caller saves and restores. Its user space has the bottom-left
// origin of 2D graphics libraries, y growing upward; flip() turns it into the rasterizer's top-left space.
// Colours are 0xAARRGGBB with the colour premultiplied by alpha and are composited source-over onto the
// canvas's pixels.
//
// Invariants: the transform keeps the axes (no rotation, no skew), so a
// rectangle stays a rectangle on the device; a pixel is drawn when its
// centre lies inside the transformed shape and inside the clip, and no
// write ever leaves the clip, which never leaves the canvas.
#pragma once

#include <cstdint>

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace host {

class CanvasContext2D {
 public:
  // A context on width x height pixels of format 4 (RGB 555), 6 or 7
  // (32-bit, the top byte ignored) or 8 (32-bit premultiplied ARGB), rows
  // rowBytes apart, top row first. The pixels stay the caller's.
  CanvasContext2D(uint8_t* bits, int32_t width, int32_t height, int32_t rowBytes, int32_t format);
  // Whether the context can draw into such pixels (a supported format and
  // rows wide enough).
  static bool accepts(int32_t width, int32_t height, int32_t rowBytes, int32_t format);

  int32_t width() const { return m_width; }
  int32_t height() const { return m_height; }

  // ---- the transform: each concatenates in user space ----
  void translate(double tx, double ty);
  void scale(double sx, double sy);
  // User y = 0 becomes the top row: translate(0, height) then scale(1, -1).
  void flip();
  // Back to the bottom-left origin of the whole canvas, no clip.
  void reset();

  // The transform and the clip, as a caller keeps them across its drawing.
  struct State {
    double a, d, tx, ty;
    player::SRECT clip;
  };
  State state() const { return {m_a, m_d, m_tx, m_ty, m_clip}; }
  void setState(const State& state);

  // ---- the clip ----
  // Intersects the clip with the user rectangle (x, y, width, height).
  void clipToRect(double x, double y, double width, double height);
  // The clip in device pixels.
  const player::SRECT& deviceClip() const { return m_clip; }

  // ---- drawing ----
  void setFillColor(uint32_t argb) { m_fill = argb; }
  void setStrokeColor(uint32_t argb) { m_stroke = argb; }
  void fillRect(double x, double y, double width, double height);
  // A segment one device pixel wide from (x0, y0) to (x1, y1): a
  // horizontal or vertical one covers the pixels within half a pixel of
  // it; any other steps from pixel to pixel between its end points.
  void strokeSegment(double x0, double y0, double x1, double y1);
  // A coverage mask (width x rows bytes, rows stride apart, 0 none to 255
  // full) in the straight colour, its top-left pixel at the device pixel
  // of the user point (x, y) (rounded; the mask's rows go down the
  // device), clipped; the transform's scale does not scale it.
  void fillCoverage(double x, double y, const uint8_t* coverage, int32_t width, int32_t rows, int32_t stride,
                    player::SRGB colour);

 private:
  // Device coordinates of a user point.
  double deviceX(double x) const { return m_a * x + m_tx; }
  double deviceY(double y) const { return m_d * y + m_ty; }
  // The device pixels whose centres lie in the user rectangle, clipped.
  player::SRECT devicePixels(double x, double y, double width, double height) const;
  void fillDevice(const player::SRECT& pixels, uint32_t argb);
  void plot(int32_t x, int32_t y, uint32_t argb);

  uint8_t* m_bits;
  int32_t m_width, m_height, m_rowBytes, m_format;
  // device = (a * x + tx, d * y + ty)
  double m_a = 1, m_d = -1, m_tx = 0, m_ty = 0;
  player::SRECT m_clip;
  uint32_t m_fill = 0xFF000000u, m_stroke = 0xFF000000u;
};

}  // namespace host
