// What the render pass asks of the platform view it draws for and of the
// tree drawing: the view's canvas, its preparation for an anti-alias factor,
// the presentation of a finished frame, its clip, and the device-text scope
// around the tree's edges; and the one call that lets the stage's tree
// contribute its edges to a pass.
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
};

// Adds the edges of the tree under the root to the context's batch, drawn
// with the stage matrix.
class StageDrawer {
 public:
  virtual ~StageDrawer() = default;
  virtual void drawStage(SObject* root, render::RasterContext* context, const MATRIX& stageMatrix) = 0;
};

}  // namespace player
