// The render set-up and the placement of cached images. Both snap positions
// the same way (snapShift, thirdsShift), so a cached image placed at the
// origin it was made for gets the set-up's column, row, phase and shifts.
#include "text/glyphcore/ADFRenderSetup.h"

#include <algorithm>

#include "text/glyphcore/ADFFixed.h"

namespace text {
namespace {

constexpr int32_t kPointToPixel = 0x38E;  // just under 1/72
constexpr int32_t kMaxPixelsPerEm = 2048 << 16;
constexpr int32_t kCutoffLimit = 20 << 16;
constexpr int32_t kThird = 0x5555;
constexpr int32_t kThirdsBias = 0x2AAA;       // the column bias under thirds
constexpr int32_t kThirdsWidthPad = 0x1AAAA;  // 1.0 + 2/3: the width pad under thirds
constexpr int32_t kHeightRoundUp = 0xCCCC;    // a height rounds up from a fraction of 0.2

// Masking the fraction rounds towards minus infinity, also below zero: -1.25 gives -2.0. snapShift
// relies on this for its range.
int32_t wholePart(int32_t v) { return static_cast<int32_t>(uint32_t(v) & ~kFixedFraction); }

// The shift in (-0.5, 0.5] that puts p half a pixel past a pixel boundary.
int32_t snapShift(int32_t p) { return wrapAdd(wrapSub(wholePart(p), p), kFixedHalf); }

// Under thirds a shift of more than a sixth of a pixel moves by a third
// instead, and the phase tells which way.
int32_t thirdsShift(int32_t s, int32_t* phase) {
  // Example: s = 0.4 becomes about 0.067 with phase 0, and s = -0.4 about -0.067 with phase 2.
  // What remains is at most about a sixth of a pixel.
  if (s > 0x2AA9) {
    *phase = 0;
    return s - kThird;
  }
  if (s < -0x2AAA) {
    *phase = 2;
    return s + kThird;
  }
  // The phase is not written here, so a caller must have stored 1 in it beforehand, as both
  // callers do.
  return s;
}

// The scale that makes a feature of `size` normalised units a whole number
// of pixels (thirds of a pixel with `thirds`); `roundUp` is the fraction
// added before the whole part is taken.
int32_t snappedScale(int32_t size, int32_t scale, bool thirds, int32_t roundUp) {
  // Callers pass size 0 for an axis without a hint, which keeps its scale.
  if (size == 0) return scale;
  const int32_t v = ADFFixedMul(size, scale);
  int32_t r;
  if (thirds) {
    // Rounds to the nearest third: v = 1.3 gives 3.9 + 0.5, whole part 4, so r is about 1.333.
    r = wrapMul(static_cast<int32_t>((int64_t(v) * 3 + kFixedHalf) >> 16), kThird);
  } else {
    // With v = 1.3, a roundUp of 0.5 gives 1.0, while kHeightRoundUp (0.8) gives 2.0; with v = 1.1
    // both give 1.0.
    r = wholePart(wrapAdd(v, roundUp));
  }
  // A feature that rounds to nothing keeps its scale instead of collapsing the glyph to zero. This
  // also catches v = 0, which would otherwise be the divisor below.
  if (r == 0) return scale;
  uint32_t status;
  return ADFFixedMul(ADFFixedDiv(r, v, &status), scale);
}

// Extent, corner and translation of the image along one axis, from the
// offsets of the unit square's corners.
struct ImageAxis {
  uint16_t size;
  int32_t corner, translation;
};
// The corners of the unit square lie at 0, m0, m1 and m0 + m1 from the origin; their minimum and
// maximum bound the glyph for either sign of the coefficients. When all coincide the size stays 0.
ImageAxis imageAxis(int32_t origin, int32_t m0, int32_t m1, bool thirds) {
  const int32_t lo = std::min({0, m0, m1, wrapAdd(m0, m1)});
  const int32_t hi = std::max({0, m0, m1, wrapAdd(m0, m1)});
  ImageAxis axis{0, 0, 0};
  if (hi > lo) {
    // The pad makes room for partly covered pixels at the ends: an extent of 10.3 gives 11 pixels.
    // The difference is taken in 64 bits so that it cannot overflow, then limited to what the
    // 16-bit size can hold.
    const int64_t pixels = (int64_t(hi) - lo + (thirds ? kThirdsWidthPad : kFixedOne)) >> 16;
    axis.size = uint16_t(std::min<int64_t>(pixels, UINT16_MAX));
  }
  // Example without thirds: origin 10.25 and lo -3.0 give sum 7.75, corner 7 and translation 3.25,
  // so the lowest point lands at 0.25 in the image. Barring wrap-around, that point lies in [-0.5,
  // 0.5).
  const int32_t sum = wrapAdd(wrapAdd(origin, thirds ? kThirdsBias : kFixedHalf), lo);
  axis.corner = sum >> 16;
  axis.translation = wrapSub(origin, wholePart(sum));
  return axis;
}

int32_t clampFixed(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

// Orders the two cutoffs and limits them: outside 30 and inside -2 become -2 and 20. When neither
// step changes anything, the caller's floats are copied as they are, so they don't lose bits in
// 16.16.
void setCutoffs(const ADFGlyphRenderParams& p, ADFRenderAttributes* attributes) {
  const int32_t outside = ADFFloatToFixed(p.outsideCutoff), inside = ADFFloatToFixed(p.insideCutoff);
  const int32_t lo = clampFixed(std::min(outside, inside), -kCutoffLimit, kCutoffLimit);
  const int32_t hi = clampFixed(std::max(outside, inside), -kCutoffLimit, kCutoffLimit);
  if (lo == outside && hi == inside) {
    attributes->outsideCutoff = p.outsideCutoff;
    attributes->insideCutoff = p.insideCutoff;
    return;
  }
  attributes->outsideCutoff = ADFFixedToFloat(lo);
  attributes->insideCutoff = ADFFixedToFloat(hi);
}

}  // namespace

void ADFSetupGlyphRender(ADFCore*, const ADFGlyphPath* path, const ADFGlyphRenderParams* params,
                         ADFRenderAttributes* attributes, ADFPlacement* placement, ADFScaleInfo* scaleInfo,
                         ADFGlyphMetrics* metrics, bool centreFlag) {
  // Returns before params is dereferenced; the attributes, scale info and metrics are not written.
  if (!path) {
    placement->width = 0;
    placement->height = 0;
    return;
  }
  const ADFGlyphRenderParams& p = *params;
  const bool horizontalLcd = p.renderType == 1 || p.renderType == 2;
  const bool verticalLcd = p.renderType == 3 || p.renderType == 4;
  const int32_t angle = ADFFloatToFixed(p.angle);
  const bool upright = angle == 0;

  // Example: 72 points at resolution 72 give 0xFFF0 after this product and about 71.98 pixels per
  // em after the next, because the constant is slightly below 1/72.
  int32_t ppem = ADFFixedMul(ADFFloatToFixed(p.pointSize), kPointToPixel);
  ppem = wrapMul(ppem, p.resolution);
  const int32_t em = ADFFloatToFixed(path->emSize);
  uint32_t status;
  const int32_t emInv = ADFFixedDiv(kFixedOne, em, &status);  // 0 for em 0: every scale becomes 0
  // A negative scale is clamped to 0. The limit applies to pixels per em; the product with emInv
  // then gives pixels per normalised unit.
  const int32_t sx =
      ADFFixedMul(clampFixed(ADFFixedMul(ppem, ADFFloatToFixed(p.scaleX)), 0, kMaxPixelsPerEm), emInv);
  const int32_t sy =
      ADFFixedMul(clampFixed(ADFFixedMul(ppem, ADFFloatToFixed(p.scaleY)), 0, kMaxPixelsPerEm), emInv);
  const int32_t oX = ADFFloatToFixed(p.originX), oY = ADFFloatToFixed(p.originY);
  const int32_t tX = ADFFloatToFixed(path->offsetX), tY = ADFFloatToFixed(path->offsetY);

  int32_t a = 0, b = 0, c = 0, d = 0, x0 = 0, y0 = 0, sxSnapped = sx, sySnapped = sy;
  int32_t shiftX = 0, shiftY = 0, anchorX = 0, anchorY = 0;
  bool thirdsX = horizontalLcd;
  const bool thirdsY = verticalLcd;
  uint32_t flags = 0;
  if (upright) {
    const bool snapping = p.gridMode == kADFGridSnap || p.gridMode == kADFGridSnapThirds;
    const bool precise = p.gridMode == kADFGridSnapThirds;
    // Grey images under the thirds mode snap horizontally like LCD ones, and so also take the
    // thirds bias and width pad in imageAxis.
    if (precise && p.renderType == 0) thirdsX = true;
    const bool hintX = snapping && (path->hintFlags & kADFHintX);
    const bool hintY = snapping && (path->hintFlags & kADFHintY);
    int32_t sizeX = 0, sizeY = 0;
    if (hintX) {
      // Anchor and size are multiplied by the em size to reach normalised units; only the anchor,
      // being a position, also takes the path's offset.
      anchorX = wrapAdd(tX, ADFFixedMul(ADFFloatToFixed(path->anchorX), em));
      sizeX = ADFFixedMul(ADFFloatToFixed(path->sizeX), em);
    }
    if (hintY) {
      anchorY = wrapAdd(tY, ADFFixedMul(ADFFloatToFixed(path->anchorY), em));
      sizeY = ADFFixedMul(ADFFloatToFixed(path->sizeY), em);
    }
    if (snapping) {
      sxSnapped = snappedScale(sizeX, sx, precise && thirdsX, kFixedHalf);
      sySnapped = snappedScale(sizeY, sy, precise && thirdsY, kHeightRoundUp);
    }
    // The image position of normalised (0, 0). It uses the snapped scale so that the glyph's
    // origin stays at oX whatever the snapping did. The factor is negated, not the product,
    // because products floor; ADFPlaceCachedGlyph must use the same form to get the same bits.
    x0 = wrapAdd(wrapSub(oX, kFixedHalf), ADFFixedMul(tX, wrapNeg(sxSnapped)));
    y0 = wrapAdd(wrapSub(oY, kFixedHalf), ADFFixedMul(tY, wrapNeg(sySnapped)));
    if (snapping) {
      // Stored before any thirdsShift call, which leaves it alone for small shifts. thirdsX and
      // thirdsY are never both set, so at most one axis changes it.
      placement->phase = 1;
      if (hintX) {
        // Example: an anchor at 10.2 gets s = 0.3 and lands on 10.5; under thirds s becomes about
        // -0.033 and the phase 0.
        int32_t s = snapShift(wrapAdd(ADFFixedMul(sxSnapped, anchorX), x0));
        if (precise && thirdsX) s = thirdsShift(s, &placement->phase);
        x0 = wrapAdd(x0, s);
        shiftX = s;
      }
      if (hintY) {
        // Puts the anchor back where the unsnapped scale would have it before snapping. With
        // anchorY - tY = 0.5, sy = 20 and sySnapped = 22, corr is -1.0. Only s, not corr, is
        // reported as the shift.
        const int32_t corr = ADFFixedMul(wrapSub(anchorY, tY), wrapSub(sy, sySnapped));
        int32_t s = snapShift(wrapAdd(wrapAdd(ADFFixedMul(sySnapped, anchorY), y0), corr));
        if (precise && thirdsY) s = thirdsShift(s, &placement->phase);
        y0 = wrapAdd(y0, wrapAdd(corr, s));
        shiftY = s;
      }
      flags = kADFMetricsSnapped | (precise ? kADFMetricsPrecise : 0) | (hintX ? kADFMetricsHintX : 0) |
              (hintY ? kADFMetricsHintY : 0);
    }
    a = sxSnapped;
    d = sySnapped;
  } else if (sx == 0 || sy == 0) {
    // With a zero scale the matrix coefficients stay 0, so imageAxis yields a 0 x 0 image placed
    // at the origin.
    x0 = oX;
    y0 = oY;
  } else {
    const int32_t sn = ADFFixedSin(angle), cs = ADFFixedCos(angle);
    const int32_t pX = ADFFloatToFixed(p.pivotX), pY = ADFFloatToFixed(p.pivotY);
    a = ADFFixedMul(cs, sx);
    b = ADFFixedMul(wrapNeg(sn), sy);
    c = ADFFixedMul(sn, sx);
    d = ADFFixedMul(cs, sy);
    // (u, w) is the vector from the pivot to the image of normalised (0, 0) before rotation; it is
    // turned by the angle and added to the pivot. At a quarter turn, u = 3 and w = 0 end up 3
    // pixels from the pivot along y.
    const int32_t u = wrapSub(ADFFixedMul(tX, wrapNeg(sx)), wrapSub(pX, oX));
    const int32_t w = wrapSub(ADFFixedMul(tY, wrapNeg(sy)), wrapSub(pY, oY));
    x0 = wrapSub(wrapAdd(pX, ADFFixedMul(u, cs)), ADFFixedMul(w, sn));
    y0 = wrapAdd(wrapAdd(pY, ADFFixedMul(u, sn)), ADFFixedMul(w, cs));
  }
  // Upright glyphs are excluded because x0 and y0 already had their half pixel subtracted above.
  if (!upright && centreFlag) {
    x0 = wrapSub(x0, kFixedHalf);
    y0 = wrapSub(y0, kFixedHalf);
  }
  if (thirdsX) flags |= kADFMetricsThirdsX;
  if (verticalLcd) flags |= kADFMetricsVerticalLcd;

  const ImageAxis x = imageAxis(x0, a, b, thirdsX);
  const ImageAxis y = imageAxis(y0, c, d, thirdsY);
  placement->column = x.corner;
  placement->row = y.corner;
  placement->width = x.size;
  placement->height = y.size;
  int32_t tx = x.translation, ty = y.translation;
  // Moves the outline as if its origin were a whole pixel, leaving column and row alone. With oX =
  // 10.3 and no offset, the translation goes from -0.2 to -0.5; with 10.7 it goes from 0.2 to 0.5.
  if (upright && p.gridMode == kADFGridFitPath) {
    tx = wrapAdd(tx, wrapSub(ADFFixedNearest(oX), oX));
    ty = wrapAdd(ty, wrapSub(ADFFixedNearest(oY), oY));
  }

  const float m[9] = {ADFFixedToFloat(a),
                      ADFFixedToFloat(b),
                      ADFFixedToFloat(tx),
                      ADFFixedToFloat(c),
                      ADFFixedToFloat(d),
                      ADFFixedToFloat(ty),
                      0.0f,
                      0.0f,
                      1.0f};
  std::copy(m, m + 9, attributes->matrix);
  attributes->renderType = p.renderType;
  attributes->gridMode = upright ? p.gridMode : 0;
  setCutoffs(p, attributes);
  attributes->exponent = p.exponent;
  attributes->coverageOne = 1.0f;
  attributes->colorFilterOn = p.colorFilterOn;
  attributes->colorFilterStrength = p.colorFilterStrength;
  attributes->pixelsPerEm = ADFFixedToFloat(ppem);

  const int32_t scale = ADFFloatToFixed(path->scale);
  scaleInfo->scaleX = ADFFixedToFloat(ADFFixedMul(scale, sx));
  scaleInfo->scaleY = ADFFixedToFloat(ADFFixedMul(scale, sy));
  scaleInfo->snappedScaleX = ADFFixedToFloat(ADFFixedMul(scale, sxSnapped));
  scaleInfo->snappedScaleY = ADFFixedToFloat(ADFFixedMul(scale, sySnapped));
  scaleInfo->shiftX = ADFFixedToFloat(shiftX);
  scaleInfo->shiftY = ADFFixedToFloat(shiftY);

  if (!metrics) return;
  metrics->flags = flags;
  metrics->anchorX = ADFFixedToFloat(anchorX);
  metrics->anchorY = ADFFixedToFloat(anchorY);
  metrics->offsetX = path->offsetX;
  metrics->offsetY = path->offsetY;
  metrics->pixelsPerUnitX = ADFFixedToFloat(sxSnapped);
  metrics->pixelsPerUnitY = ADFFixedToFloat(sySnapped);
  // Kept for y alone, since only the vertical snap has a correction that needs the scale from
  // before snapping. The snap shifts are not kept: they depend on the origin and are worked out
  // again for each placement.
  metrics->unsnappedPixelsPerUnitY = ADFFixedToFloat(sy);
  metrics->scaleInfo[0] = scaleInfo->scaleX;
  metrics->scaleInfo[1] = scaleInfo->scaleY;
  metrics->scaleInfo[2] = scaleInfo->snappedScaleX;
  metrics->scaleInfo[3] = scaleInfo->snappedScaleY;
}

void ADFPlaceCachedGlyph(ADFCore*, const ADFGlyphRenderParams* params, const ADFGlyphMetrics* metrics,
                         ADFPlacement* placement, ADFScaleInfo* scaleInfo, bool centreFlag) {
  const uint32_t f = metrics->flags;
  const int32_t aX = ADFFloatToFixed(metrics->anchorX), aY = ADFFloatToFixed(metrics->anchorY);
  const int32_t tX = ADFFloatToFixed(metrics->offsetX), tY = ADFFloatToFixed(metrics->offsetY);
  const int32_t sxSnapped = ADFFloatToFixed(metrics->pixelsPerUnitX);
  const int32_t sySnapped = ADFFloatToFixed(metrics->pixelsPerUnitY);
  const int32_t sy = ADFFloatToFixed(metrics->unsnappedPixelsPerUnitY);
  // The same lower bound imageAxis finds for an upright glyph, whose off-diagonal coefficients are
  // 0.
  const int32_t minX = std::min(0, sxSnapped), minY = std::min(0, sySnapped);
  int32_t x0 = wrapAdd(ADFFloatToFixed(params->originX), ADFFixedMul(tX, wrapNeg(sxSnapped)));
  int32_t y0 = wrapAdd(ADFFloatToFixed(params->originY), ADFFixedMul(tY, wrapNeg(sySnapped)));
  if (centreFlag) {
    x0 = wrapSub(x0, kFixedHalf);
    y0 = wrapSub(y0, kFixedHalf);
  }
  // Cleared first, so an axis that isn't snapped reports no shift.
  scaleInfo->shiftX = 0.0f;
  scaleInfo->shiftY = 0.0f;
  if (f & kADFMetricsSnapped) {
    placement->phase = 1;
    const bool precise = f & kADFMetricsPrecise;
    if (f & kADFMetricsHintX) {
      int32_t s = snapShift(wrapAdd(ADFFixedMul(aX, sxSnapped), x0));
      if (precise && (f & kADFMetricsThirdsX)) s = thirdsShift(s, &placement->phase);
      x0 = wrapAdd(x0, s);
      scaleInfo->shiftX = ADFFixedToFloat(s);
    }
    if (f & kADFMetricsHintY) {
      // Must stay in step with the correction in ADFSetupGlyphRender, or a cached image would land
      // on another row than a fresh one.
      const int32_t corr = ADFFixedMul(wrapSub(aY, tY), wrapSub(sy, sySnapped));
      int32_t s = snapShift(wrapAdd(wrapAdd(ADFFixedMul(aY, sySnapped), corr), y0));
      if (precise && (f & kADFMetricsVerticalLcd)) s = thirdsShift(s, &placement->phase);
      scaleInfo->shiftY = ADFFixedToFloat(s);
      y0 = wrapAdd(y0, wrapAdd(corr, s));
    }
  }
  const int32_t biasX = (f & kADFMetricsThirdsX) ? kThirdsBias : kFixedHalf;
  const int32_t biasY = (f & kADFMetricsVerticalLcd) ? kThirdsBias : kFixedHalf;
  // Repeats imageAxis's corner: origin 10.75 with centreFlag and no offset gives x0 = 10.25, and
  // the 0.5 bias leads to column 10. Width and height are not written, so the caller has to take
  // them from the cached image.
  placement->column = wrapAdd(wrapAdd(minX, biasX), x0) >> 16;
  placement->row = wrapAdd(wrapAdd(minY, biasY), y0) >> 16;
  scaleInfo->scaleX = metrics->scaleInfo[0];
  scaleInfo->scaleY = metrics->scaleInfo[1];
  scaleInfo->snappedScaleX = metrics->scaleInfo[2];
  scaleInfo->snappedScaleY = metrics->scaleInfo[3];
}

}  // namespace text
