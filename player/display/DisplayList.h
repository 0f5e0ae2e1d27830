// The display list's stage: the matrix from the movie's twips to device
// sub-pixels and the raster context of the root surface, whose anti-alias
// factor follows the player's quality. The rest of the display list (the
// tree, dirty regions, the render pass) builds on these members.
//
// Invariant: the stage matrix and the context's anti-alias factor change
// together, only in computeStageMatrix, and every change invalidates the
// whole stage.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"
#include "render/raster/RasterContext.h"

namespace player {
class SObject;
}

namespace player {

// Low four bits of the layout flags: the scale mode.
inline constexpr int32_t kShowAll = 0, kNoBorder = 1, kExactFit = 2, kNoScale = 3;
inline constexpr int32_t kScaleModeMask = 0xf;
inline constexpr int32_t kAlignLeft = 0x10, kAlignRight = 0x20, kAlignTop = 0x40, kAlignBottom = 0x80;
inline constexpr int32_t kAlignToViewOrigin =
    0x100;  // the frame's top-left corner relative to the view origin

class DisplayList {
 public:
  explicit DisplayList(render::RasterPlayer* player) : m_raster(player) {}

  // Fits the frame (twips) into the view (pixels; empty: the frame's own
  // size) at quality 0 LOW, 1 MEDIUM or 2 HIGH/BEST.
  void computeStageMatrix(const SRECT& frame, const SRECT& view, int32_t quality, int32_t layoutFlags);
  // Marks the whole stage for redrawing.
  void invalidateAll() { m_allDirty = 1; }

  MATRIX m_stageMatrix{0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};
  uint8_t m_smoothing = 0;        // set by the window's layout update
  uint8_t m_best = 0;             // the player's best-quality flag
  uint8_t m_holdStageMatrix = 0;  // keep the matrix while the factor stays
  uint8_t m_allDirty = 0;         // the whole stage awaits redrawing
  float m_contentScale = 1.0f;
  render::RasterContext m_raster;

  // --- change flag, hit-test cache and update list (DisplayListSupport.cpp) ---
  // Forgets the cached hit test; the change flag stays.
  void resetHitTestCache();
  // The tree changed: no hit test is cached until the next update walk.
  void setChanged();
  // The view drew every update rectangle: their slots count as free.
  void clearUpdateRects() { m_updateRectCount = 0; }
  // Deletes the colours chained from *slot through nextInShape, head first,
  // after setting *slot to null.
  void freeObjectChain(render::RColor** slot);

  int32_t m_updateRectCount = 0;  // 0 to 4 rectangles in use
  SRECT m_updateRects[4]{};
  int32_t m_updateRectAreas[4]{};
  uint8_t m_changed = 0;  // cleared only by the update walk
  uint8_t m_hitTestCacheValid = 0;
  uint8_t m_hitTestCacheFlag = 0;
  SObject* m_hitTestCacheObject = nullptr;
  int32_t m_hitTestCacheX = 0, m_hitTestCacheY = 0;  // sub-pixels
};

}  // namespace player
