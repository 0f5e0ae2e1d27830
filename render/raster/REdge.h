// Shape edges in device sub-pixels: the REdge record that display objects
// build once and cache, the EdgeBuilder that cuts quadratic curves and lines
// into y-monotonic edges (buildCurveEdges), and the small interface through
// which the rasterizer reaches the player that owns the edge allocator.
//
// Invariants: an edge has y1 <= y2, int16 coordinates that are the true
// ones (clamped or split, never truncated), and a curve edge spans at most
// 256 sub-pixel rows, so stepping it needs at most 512 steps.
#pragma once

#include <cstdint>

#include "gc/alloc/FixedAlloc.h"
#include "render/geometry/Geometry.h"
#include "render/geometry/QuadCurve.h"
#include "render/raster/RColor.h"

namespace velmora {
class AvmCore;
}

namespace render {

class BitmapCacheList;
class Canvas;
class SBitmapCore;
class DensityGlyphRenderer;
class RActiveEdgeAllocator;
class RRunAllocator;

using player::MATRIX;
using player::QuadCurve;
using player::SPOINT;
using player::SRECT;

// What the rasterizer asks of the player: the movie version, the quit
// request of corrupt data and the allocator of REdge items.
class RasterPlayer : public player::PlayerVersion {
 public:
  virtual int32_t effectiveMovieVersion() const = 0;
  virtual void requestQuit() = 0;
  virtual gc::FixedAlloc* edgeAllocator() = 0;
  // The run and active-edge allocators lent to a context while it paints a
  // batch; a context without them uses its own. A context that was lent
  // either gives them back once its batch is painted.
  virtual RRunAllocator* lentRunAllocator() { return nullptr; }
  virtual RActiveEdgeAllocator* lentActiveEdgeAllocator() { return nullptr; }
  virtual void returnLentAllocators() {}
  // The player's virtual-machine core, whose sampler (when it has one)
  // records paints under the "[render]" pseudo-frame; null without one.
  virtual velmora::AvmCore* avmCore() const { return nullptr; }
  // The player's bitmap cache, which bitmap fills mark used and whose mip
  // levels they join; null without one.
  virtual BitmapCacheList* bitmapCacheList() { return nullptr; }
  // The player's shared ramp for a gradient record's stops, one use more;
  // null when none can be had (the fill then paints as a solid).
  virtual const GradientRamp* getGradientRamp(const GradientFillCache&) { return nullptr; }
  // Drops the use that getGradientRamp counted for a record with these stops.
  virtual void releaseGradientRamp(const GradientFillCache&) {}
  // The text layer's glyph renderer that paints the coverage images of
  // density fills; null without one (their glyphs then paint nothing).
  virtual DensityGlyphRenderer* glyphRenderer() { return nullptr; }
  // Script-made bitmaps: the size rule of the running code's version, a
  // canvas of the display list's view (pixel-format code and the
  // platform's creation flags) and the count of its bytes in the bitmap
  // cache under a kind. Without a player behind them nothing is allowed or
  // made.
  virtual bool isBitmapSizeAllowed(int64_t /*width*/, int64_t /*height*/) const { return false; }
  virtual Canvas* createBitmapCanvas(int32_t /*width*/, int32_t /*height*/, int32_t /*format*/,
                                     uint32_t /*flags*/) {
    return nullptr;
  }
  virtual void registerCanvasMemory(Canvas* /*canvas*/, int32_t /*kind*/) {}
  // Draws a whole bitmap into a canvas, its twips mapped to device
  // sub-pixels by matrix, painting only inside clip (pixels) at the
  // anti-alias factor: the player's bitmap draw (one bitmap-filled quad),
  // which lives above this layer. Without a player behind it nothing is
  // drawn.
  virtual void drawBitmapCore(Canvas* /*canvas*/, SBitmapCore* /*bitmap*/, const player::MATRIX& /*matrix*/,
                              const player::SRECT& /*clip*/, bool /*smoothing*/,
                              int32_t /*antialiasFactor*/) {}

 protected:
  ~RasterPlayer() = default;
};

struct REdge {
  REdge* next;          // the shape's list; builders push at the head
  REdge* nextInBucket;  // written by RasterContext::addEdges
  RColor* color1;       // never null in a list given to addEdges
  RColor* color2;
  int16_t x1, y1, cx, cy, x2, y2;
  uint8_t straight;  // a line, or a curve flat enough to step as one
  uint8_t rule;      // 0: colour-pair edge; otherwise a winding rule
  int8_t direction;  // +1 as given, -1 when the ends were swapped
  int16_t paintOrder;
};

// The sides of a quadrilateral (device sub-pixels, corner j to corner
// j + 1) as straight even-odd edges of fill in out, linked in order;
// horizontal sides are skipped. Answers the number of edges written (0-4).
int32_t buildQuadEdges(const SPOINT corners[4], RColor* fill, REdge out[4]);

// What edge builders read of the display list the edges are built for.
struct EdgeTarget {
  int32_t antialiasFactor = 1;
  bool plainEdges = false;  // strokes of solid colours go straight to edges
};

// Bounds flags of EdgeBuilder.
enum EdgeBoundsFlags : int32_t {
  kBoundsOnly = 1,            // bounds, no edges
  kBoundsSecondRect = 2,      // into the second rectangle of bitmap and gradient colours
  kBoundsFirstRectFills = 4,  // into the first rectangle of bitmap and gradient colours
  kBoundsFirstRect = 8,       // into the first rectangle of any colour
};

struct EdgeBuilder {
  // Stores the version, player, target and list head; clears the rest.
  void reset(RasterPlayer* player, const EdgeTarget* target, REdge** listHead);

  int32_t movieVersion = 0;
  int32_t boundsFlags = 0;
  MATRIX matrix{};
  uint8_t transformBounds = 0;
  RasterPlayer* player = nullptr;
  const EdgeTarget* target = nullptr;
  RColor* color1 = nullptr;
  RColor* color2 = nullptr;
  int32_t rule = 0;
  int16_t paintOrder = 0;
  REdge** listHead = nullptr;
  int32_t depth = 0;  // split depth; 0 between curves
};

// Cuts one curve or line (device sub-pixels, 32-bit) into y-monotonic
// edges pushed at the builder's list head.
void buildCurveEdges(EdgeBuilder* builder, const QuadCurve& curve);

// Returns every edge of a list to the player's edge allocator.
void freeEdgeList(RasterPlayer* player, REdge* list);

}  // namespace render
