// The rasterizer side of a display object drawn in 3D: the projected
// polygon of its cached bitmap, the perspective mapping back into that
// bitmap and drawQuad, which hands the surface to the canvas's 3D interface
// when it can draw it on the GPU and otherwise paints the polygon with a
// mapped bitmap fill of its own.
//
// Invariants: the surface is drawn at most once per paint batch, since its
// fill and its edges belong to the shape it adds; those edges live until the
// next drawQuad or the surface's end. The source canvas is locked at most once.
#pragma once

#include <cstdint>
#include <memory>

#include "render/bitmap/SBitmapCore.h"
#include "render/raster/PerspectiveFill.h"
#include "render/raster/RColor.h"

namespace render {

class Canvas;
class RasterContext;
class RasterPlayer;
struct REdge;
struct LayerRecord;
class Surface3D;

// What a surface is drawn with: the blend stack of the object, if any.
struct SurfaceRenderState {
  LayerRecord* blendStack = nullptr;
};

// The 3D interface of a GPU canvas: draws a surface with its own texture.
class CanvasThreeD {
 public:
  virtual int32_t draw(Surface3D& surface, const SurfaceRenderState& renderState) = 0;

 protected:
  ~CanvasThreeD() = default;
};

inline constexpr int32_t kMaxProjectedVertices = 16;
// The surface's 3D data flag that keeps drawing in software.
inline constexpr uint8_t kSurfaceSoftwareOnly = 0x2;

class Surface3D {
 public:
  Surface3D() = default;
  ~Surface3D();
  Surface3D(const Surface3D&) = delete;
  Surface3D& operator=(const Surface3D&) = delete;

  // Draws the source canvas through the projected polygon: on the GPU (the
  // 3D interface's answer) or as a shape of the context (1).
  int32_t drawQuad(RasterContext* context, const SurfaceRenderState& renderState, RColor* clipLink);

  Canvas* sourceCanvas = nullptr;  // the cached bitmap's canvas; not owned
  uint8_t flags = 0;
  PerspectiveMapping mapping{};
  float polygon[kMaxProjectedVertices][4] = {};  // device sub-pixels: x, y, z, w
  uint8_t polygonCount = 0;
  RColor fill;  // without a context until drawn

  const SBitmapCore* bitmap() const { return m_bitmap.get(); }

 private:
  void freeEdges();

  std::unique_ptr<SBitmapCore> m_bitmap;  // made on first use, bound to the source canvas
  bool m_sourceLocked = false;
  REdge* m_edges = nullptr;
  RasterPlayer* m_edgePlayer = nullptr;  // whose allocator holds m_edges
};

}  // namespace render
