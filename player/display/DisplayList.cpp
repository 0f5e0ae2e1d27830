// Stage scaling: the stage matrix and the anti-alias factor from the view,
// the quality and the scale mode. See DisplayList.h.
#include "player/display/DisplayList.h"

#include <algorithm>

namespace player {
namespace {

// A view or frame point and the frame point it is matched with.
struct Anchor {
  int32_t view, frame;
};

// Picks the pair of points that the stage translation brings together on one axis. The low flag
// wins when both are set; with neither, the midpoints are matched. The sums are taken in 64 bits
// so that large coordinates can't overflow before the halving.
Anchor anchorOf(int32_t flags, int32_t lowFlag, int32_t highFlag, int32_t viewMin, int32_t viewMax,
                int32_t frameMin, int32_t frameMax) {
  if (flags & lowFlag) return {viewMin, frameMin};
  if (flags & highFlag) return {viewMax, frameMax};
  return {int32_t((int64_t(viewMin) + viewMax) >> 1), int32_t((int64_t(frameMin) + frameMax) >> 1)};
}

}  // namespace

void DisplayList::computeStageMatrix(const SRECT& frame, const SRECT& viewRect, int32_t quality,
                                     int32_t layoutFlags) {
  const int32_t f = 1 << quality;
  // A held matrix still gives way to a new anti-alias factor, because its scale and translation
  // are in units of that factor.
  if (m_holdStageMatrix && f == m_raster.m_antialiasFactor) return;

  SRECT view = viewRect;
  // A view without area falls back to the frame's own size in pixels, at 20 twips each: a frame
  // 11000 twips wide gives a view of 550.
  if (rectIsEmpty(view) || view.xmin == view.xmax || view.ymin == view.ymax)
    view = {frame.xmin / 20, frame.xmax / 20, frame.ymin / 20, frame.ymax / 20};
  render::rectScaleUp(&view, f);

  // The minimum of 16 keeps the divisors below from being zero or negative.
  const int32_t viewWidth = std::max(16, wrapSub(view.xmax, view.xmin));
  const int32_t viewHeight = std::max(16, wrapSub(view.ymax, view.ymin));
  const int32_t frameWidth = std::max(16, wrapSub(frame.xmax, frame.xmin));
  const int32_t frameHeight = std::max(16, wrapSub(frame.ymax, frame.ymin));
  const bool floatForm = usesFloatForm(m_raster.player());
  float sxf = 0, syf = 0;
  int32_t sx = 0, sy = 0;
  if (floatForm) {
    sxf = float(viewWidth) / float(frameWidth);
    syf = float(viewHeight) / float(frameHeight);
  } else {
    sx = fixedDiv(viewWidth, frameWidth);
    sy = fixedDiv(viewHeight, frameHeight);
  }
  // Only one pair of scales is in use; the other stays unread, so each case may set both. Modes
  // not listed keep separate scales per axis and may stretch the content.
  switch (layoutFlags & kScaleModeMask) {
    case kShowAll:
      sxf = syf = std::min(sxf, syf);
      sx = sy = std::min(sx, sy);
      break;
    case kNoBorder:
      sxf = syf = std::max(sxf, syf);
      sx = sy = std::max(sx, sy);
      break;
    case kNoScale:
      sxf = syf = float(f) * m_contentScale / 20.0f;
      // With a content scale of 1 and f = 4 this is 65536 * 4 / 20 = 13107, about 0.2 samples per
      // twip in 16.16.
      sx = sy = int32_t(int64_t(truncateToInt(double(m_contentScale) * 65536.0)) * f / 20);
      break;
    default:
      break;
  }

  Anchor ax, ay;
  if (layoutFlags & kAlignToViewOrigin) {
    ax = {wrapNeg(view.xmin), frame.xmin};
    ay = {wrapNeg(view.ymin), frame.ymin};
  } else {
    ax = anchorOf(layoutFlags, kAlignLeft, kAlignRight, view.xmin, view.xmax, frame.xmin, frame.xmax);
    ay = anchorOf(layoutFlags, kAlignTop, kAlignBottom, view.ymin, view.ymax, frame.ymin, frame.ymax);
  }
  auto scaled = [&](int32_t v, float sf, int32_t si) {
    return floatForm ? truncateToInt(double(float(v) * sf)) : fixedMul(v, si);
  };
  // The stage origin sits on a pixel boundary.
  const int32_t tx = wrapSub(ax.view, scaled(ax.frame, sxf, sx)) & -f;
  // f is a power of two, so the mask rounds down to a multiple of it, also below zero: with f = 4,
  // 10 becomes 8 and -3 becomes -4.
  const int32_t ty = wrapSub(ay.view, scaled(ay.frame, syf, sy)) & -f;
  const MATRIX next = floatForm ? MATRIX{floatToWord(sxf), 0, 0, floatToWord(syf), tx, ty, kFloatForm}
                                : MATRIX{sx, 0, 0, sy, tx, ty, kFixedForm};

  int32_t flags = f == 1 ? 0 : m_smoothing <= 1 ? 1 - m_smoothing : 0;
  if (m_best) flags |= 4;

  MATRIX& current = m_stageMatrix;
  // The stored matrix must be in the same form as the new one before their words can be compared.
  if (floatForm && !matrixIsFloat(current)) matrixToFloat(&current);
  if (!floatForm && matrixIsFloat(current)) matrixToFixed(&current);
  // Floats are compared by value, so 0 and -0 count as equal although their words differ.
  auto same = [floatForm](int32_t x, int32_t y) {
    return floatForm ? wordToFloat(x) == wordToFloat(y) : x == y;
  };
  if (same(current.a, next.a) && same(current.b, next.b) && same(current.c, next.c) &&
      same(current.d, next.d) && current.tx == next.tx && current.ty == next.ty &&
      f == m_raster.m_antialiasFactor && flags == m_raster.m_qualityFlags)
    return;
  m_raster.m_antialiasFactor = f;
  m_stageMatrix = next;
  m_raster.m_qualityFlags = flags;
  m_raster.m_smoothingLevel = f == 1 ? 1 : 2;
  invalidateAll();
}

}  // namespace player
