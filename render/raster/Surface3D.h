// The rasterizer side of a display object drawn in 3D: the projected
// polygon of its cached bitmap, the perspective mapping back into that
// bitmap and drawQuad, which hands the surface to the canvas's 3D interface
// when it can draw it on the GPU and otherwise paints the polygon with a
// mapped bitmap fill of its own; and the polygon arithmetic of projection:
// one clipping pass against a plane of one axis, the device bounds and clip
// codes of projected vertices, and the move of a stored polygon.
//
// Invariants: the surface is drawn at most once per paint batch, since its
// fill and its edges belong to the shape it adds; those edges live until the
// next drawQuad or the surface's end. The source canvas is locked at most
// once. A stored polygon has finite x and y inside the guard rectangle.
#pragma once

#include <cstdint>
#include <memory>

#include "render/bitmap/SBitmapCore.h"
#include "render/geometry/Geometry.h"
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

// What a GPU canvas draws for a 3D surface: the source canvas's texture over
// bounds (the projected rectangle, twips) under the model-view matrix and the
// 3D view's projection (4 x 4, rows in order with points as row vectors on
// the left, which is also GL's column-major layout). offset is how far the
// result has moved since it was projected (device sub-pixels, negated);
// depth is the model-view's z translation in pixels.
struct Quad3D {
  float modelView[16];
  float projection[16];
  player::SRECT bounds;
  int32_t sourceWidth, sourceHeight;
  int32_t offsetX, offsetY;
  float depth;
  float focalLength;
  Canvas* source;  // the cached surface's canvas (none: nothing to draw)
};

// The 3D interface of a GPU canvas: draws a surface with its own texture.
class CanvasThreeD {
 public:
  virtual int32_t draw(Surface3D& surface, const SurfaceRenderState& renderState) = 0;

 protected:
  ~CanvasThreeD() = default;
};

inline constexpr int32_t kMaxProjectedVertices = 16;
// Projected x and y are kept within +-kProjectionGuard device sub-pixels, so
// edges stay inside int16 with room for a curve's control point.
inline constexpr float kProjectionGuard = 16382.0f;

// Vertices of four floats: x, y, z, w.
using ProjectedVertex = float[4];

// The smallest and largest z that bounds computations have seen.
struct ProjectedZRange {
  float zMin = 0, zMax = 0;
  bool seen = false;
  void include(float z);
};

// One Sutherland-Hodgman pass over count vertices: the part with
// coordinate axis (0 x, 1 y, 2 z) >= limit (clipPolygonMin) or <= limit
// (clipPolygonMax) into out, which holds at least 2 x count vertices (and
// kMaxProjectedVertices at most are written). Answers the new count.
int32_t clipPolygonMin(float limit, int32_t axis, const ProjectedVertex* in, int32_t count,
                       ProjectedVertex* out, int32_t capacity);
int32_t clipPolygonMax(float limit, int32_t axis, const ProjectedVertex* in, int32_t count,
                       ProjectedVertex* out, int32_t capacity);

// Clip codes of projectedBoundsAndCodes: the bounds pass the guard.
inline constexpr uint32_t kClipBelowMinX = 1, kClipAboveMaxX = 2, kClipBelowMinY = 4, kClipAboveMaxY = 8;

// The bounds of the vertices' x and y, rounded to nearest and then outward
// to multiples of factor, and the clip codes against +-guard; every z
// widens range when given. No vertex: out empty and no codes.
uint32_t projectedBoundsAndCodes(const ProjectedVertex* vertices, int32_t count, player::SRECT* out,
                                 int32_t factor, ProjectedZRange* range, float guard);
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
  // The projection as a GPU canvas draws it, recorded with the polygon
  // (its source is set at each GPU draw).
  Quad3D quad{};

  const SBitmapCore* bitmap() const { return m_bitmap.get(); }

  // Moves the stored polygon by dx and dy device sub-pixels (a cached
  // surface moved without being projected again).
  void offsetProjectedPolygon(float dx, float dy);
  // Lets go of the canvas (its lock and the fill's hold on its pixels)
  // when it is the source or the one locked: its owner is about to delete
  // it.
  void releaseSource(const Canvas* canvas);

 private:
  void freeEdges();
  void unlockSource();

  std::unique_ptr<SBitmapCore> m_bitmap;  // made on first use, bound to the source canvas
  bool m_sourceLocked = false;
  Canvas* m_lockedCanvas = nullptr;  // the canvas m_sourceLocked holds
  REdge* m_edges = nullptr;
  RasterPlayer* m_edgePlayer = nullptr;  // whose allocator holds m_edges
};

}  // namespace render
