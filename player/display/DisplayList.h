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
};

}  // namespace player
