// What the render pass asks of the platform view it draws for and of the
// tree drawing: the view's canvas, its preparation for an anti-alias factor,
// the presentation of a finished frame, its clip, and the device-text scope
// around the tree's edges.
//
// Invariant: the canvas a context reports stays valid until the context is
// replaced through DisplayList::setDisplayContext.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"
#include "render/raster/Canvas.h"
#include "render/raster/RasterContext.h"

namespace player {

class SObject;

// The GPU side of a canvas that composites on the GPU. A pass whose tree
// needs software blending switches GPU blending off (the disable count) and
// on again before it ends.
class GpuCompositor {
 public:
  virtual ~GpuCompositor() = default;
  // The tree can be composited on the GPU as it stands.
  virtual bool canComposite(SObject* /*root*/) { return false; }
  virtual void addDisableCount(int32_t delta) = 0;
  // 7 while the pass draws in software, 8 afterwards.
  virtual void setPixelFormat(int32_t code) = 0;
  virtual void clearRect(const SRECT& pixelRect, uint32_t argb) = 0;
  // Composites what the pass drew (a rectangle: the software pixels there).
  virtual void composite(const SRECT* pixelRect) = 0;
  // Ends a pass that paints nothing.
  virtual void finish() = 0;
  virtual void drawOutline(const SRECT& pixelRect, uint32_t argb, int32_t width) = 0;
  virtual void drawSquare(const SRECT& pixelRect, uint32_t outlineArgb, uint32_t fillArgb) = 0;
};

class DisplayContext {
 public:
  virtual ~DisplayContext() = default;
  virtual render::Canvas* canvas() = 0;
  // False when the context cannot draw at this factor now.
  virtual bool prepare(int32_t /*antialiasFactor*/, render::RasterContext* /*context*/) { return true; }
  // Shows what the passes since the last presentation drew.
  virtual void present() {}
  // The view's clip in pixels; empty when the whole view may be drawn.
  virtual SRECT clipRect() const { return {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}; }
  // Device text may be drawn straight onto the canvas over the rectangle.
  virtual void beginDeviceText(const SRECT& /*pixelRect*/) {}
  virtual void endDeviceText() {}
  // The platform's GPU-debug switch is on and the canvas asks for the
  // indicator square of software drawing.
  virtual bool showsGpuIndicator() const { return false; }
  // The canvas's GPU side, or none for a canvas drawn in software only.
  virtual GpuCompositor* gpuCompositor() { return nullptr; }
  // The canvas now takes software pixels of this clip from the GPU side.
  virtual void setRenderTarget(GpuCompositor* /*gpu*/, int32_t /*antialiasFactor*/,
                               const SRECT& /*pixelClip*/) {}
  // A canvas for a cached bitmap (pixels, a pixel-format code); the
  // creation flags are the platform's and pass through unchanged. The
  // software build makes in-memory canvases; none when it cannot.
  virtual render::Canvas* createCanvas(int32_t width, int32_t height, int32_t format, uint32_t /*flags*/) {
    return createMemoryCanvas(width, height, format);
  }
  static render::Canvas* createMemoryCanvas(int32_t width, int32_t height, int32_t format);
};

}  // namespace player
