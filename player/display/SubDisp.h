// SubDisp: a drawing target of the player (the root target of a display
// list, whose pixels live in the host's canvas, and the base of every cached
// object surface). It holds a raster context and a short list of dirty
// rectangles: the areas of its image that the next pass must redraw.
//
// Invariants: every stored dirty rectangle lies inside fullRect and is
// non-empty; dirtyAreas[i] is the area of dirtyRects[i]; at rest
// dirtyCount <= 3 (4 only inside addDirtyRect). Rectangles are recorded
// only while cacheValid is set and offscreenDraw is clear. The target is
// counted, not collected: the last release deletes it.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"
#include "render/raster/Canvas.h"
#include "render/raster/RasterContext.h"

namespace player {

class DisplayList;

inline constexpr int32_t kNoCanvasFormat = 9;
inline constexpr int32_t kMaxDirtyRects = 4;

class SubDisp {
 public:
  SubDisp(render::RasterPlayer* platform, DisplayList* list);
  // Deletes a canvas it owns (rootFlag clear).
  virtual ~SubDisp();
  SubDisp(const SubDisp&) = delete;
  SubDisp& operator=(const SubDisp&) = delete;

  void addRef() { ++m_refs; }
  void release() {
    if (--m_refs == 0) delete this;
  }
  int32_t refs() const { return m_refs; }

  // Records a device rectangle (sub-pixels) as dirty; with grow it first
  // grows by two device pixels so that anti-aliased edges are repainted.
  void addDirtyRect(const SRECT& rect, bool grow);
  // fullRect from the canvas size (2000 x 2000 pixels without pixels),
  // in sub-pixels of the anti-alias factor.
  void resetVisibleRect();
  // Binds a canvas the target does not own: everything becomes dirty.
  void setCanvas(render::Canvas* canvas);
  // Empties the dirty list and its union.
  void emptyDirtyList();
  // The anti-alias factor of the context this target draws with: the
  // display list's for its root target.
  int32_t antialiasFactor() const;
  render::RasterContext& rasterContext();

  DisplayList* m_displayList;
  render::RasterContext m_rasterContext;
  uint8_t m_rootFlag = 0;
  uint8_t m_cacheValid = 0;
  render::Canvas* m_canvas = nullptr;
  int32_t m_pixelFormat = kNoCanvasFormat;
  SRECT m_fullRect{};
  SRECT m_dirtyUnion{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
  int32_t m_dirtyCount = 0;
  int64_t m_dirtyAreas[kMaxDirtyRects]{};
  SRECT m_dirtyRects[kMaxDirtyRects]{};
  uint8_t m_recompute = 1;
  uint8_t m_offscreenDraw = 0;

 private:
  int32_t m_refs = 0;
};

// The area of a normalised rectangle, exact in 64 bits.
int64_t dirtyRectArea(const SRECT& r);
// Merges the cheapest pair (the union's area minus both areas); without
// force only a pair whose cost is negative. True when two were merged.
bool mergeDirtyRects(bool force, int32_t* count, SRECT* rects, int64_t* areas);
// Replaces two overlapping rectangles by two that do not overlap.
void splitOverlappingRects(SRECT* a, SRECT* b);
// Merges while that saves area, then splits every strictly overlapping pair.
void resolveDirtyOverlaps(int32_t* count, SRECT* rects, int64_t* areas);

}  // namespace player
