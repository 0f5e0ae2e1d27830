// The render set-up on its worked values (pixels per em, feature and
// position snapping, thirds, cutoffs, rotation) and the placement of cached
// images, which must agree with a fresh set-up wherever the metrics
// round-trip exactly.
#include "text/glyphcore/ADFRenderSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "text/glyphcore/ADFFixed.h"
#include "text/glyphcore/tests/GlyphTestGrids.h"

namespace text {
namespace {

using testing::kUnit;

// A record header: scale 1, em size 1 and no offsets unless changed.
ADFGlyphPath header() {
  ADFGlyphPath p;
  // Clearing the whole record leaves the hint flags, anchors, sizes and element count at zero, so
  // each test sets only the fields it is about.
  std::memset(&p, 0, sizeof p);
  p.magic = kADFGlyphPathMagic;
  // The total size equals the header size: the record carries no elements, and the set-up is
  // tested on header values alone.
  p.totalSize = kADFGlyphPathHeaderBytes;
  p.elementOffset = kADFGlyphPathHeaderBytes;
  p.scale = 1.0f;
  p.emSize = 1.0f;
  return p;
}

// 72 points at one dot per inch: 65520/65536 pixels per em and per unit.
ADFGlyphRenderParams params(float x = 10.0f, float y = 20.0f) {
  ADFGlyphRenderParams p{};
  p.originX = x, p.originY = y;
  p.pointSize = 72.0f;
  p.resolution = 1;
  p.scaleX = p.scaleY = 1.0f;
  p.outsideCutoff = -0.5f, p.insideCutoff = 0.5f;
  p.exponent = 1.0f;
  return p;
}
// One 72nd in 16.16 is 910.2 units, truncated to 910, and 72 points * 910 = 65520. Expected values
// below build on this number rather than on a whole 65536.
constexpr int32_t kScale = 65520;

struct Result {
  ADFRenderAttributes attributes{};
  ADFPlacement placement{};
  ADFScaleInfo scale{};
  ADFGlyphMetrics metrics{};
};
// Runs a fresh set-up. The outputs start zeroed, so a field the set-up leaves alone reads as 0,
// and `centre` defaults to the flag most tests want.
Result setup(const ADFGlyphPath& path, const ADFGlyphRenderParams& p, bool centre = true) {
  Result r;
  ADFSetupGlyphRender(nullptr, &path, &p, &r.attributes, &r.placement, &r.scale, &r.metrics, centre);
  return r;
}

// The smallest hint size (normalised units) whose feature is `pixels` at kScale.
float sizeFor(int32_t pixels) {
  // `pixels` is in 16.16, not whole pixels. The division rounds up because the multiply that
  // undoes it truncates: 209715 gives 209766.2, so 209767, and 209767 * 65520 / 65536 = 209715.8,
  // which truncates back to 209715. The shift needs 64 bits, as 209715 << 16 overflows 32.
  const int32_t size = int32_t(((int64_t(pixels) << 16) + kScale - 1) / kScale);
  EXPECT_EQ(ADFFixedMul(size, kScale), pixels);
  // The sizes used here stay below 2^24 units, so the float holds them exactly and converting back
  // to fixed point loses nothing.
  return float(size * kUnit);
}

TEST(ADFRenderSetup, NullPathEmptiesThePlacementOnly) {
  ADFRenderAttributes attributes;
  // A recognisable byte pattern makes a write to the attributes visible: `renderType` must still
  // read 0x5A5A5A5A afterwards.
  std::memset(&attributes, 0x5A, sizeof attributes);
  // Non-zero starting values prove that width and height were really set to 0, while the surviving
  // column 3 shows that the rest of the placement is not cleared.
  ADFPlacement placement{3, 4, 5, 6, 7};
  ADFScaleInfo scale{};
  const ADFGlyphRenderParams p = params();
  ADFSetupGlyphRender(nullptr, nullptr, &p, &attributes, &placement, &scale, nullptr, true);
  EXPECT_EQ(placement.width, 0);
  EXPECT_EQ(placement.height, 0);
  EXPECT_EQ(placement.column, 3);
  EXPECT_EQ(attributes.renderType, 0x5A5A5A5A);
}

TEST(ADFRenderSetup, PixelsPerEmAndCopiedWords) {
  ADFGlyphRenderParams p = params();
  // 12 points * 910 = 10920 units, and 72 dots per inch make that 786240, which is 192 units short
  // of 12 pixels. The exact comparison below pins this truncation.
  p.pointSize = 12.0f;
  p.resolution = 72;
  p.colorFilterOn = 1;
  p.colorFilterStrength = 0.5f;
  p.exponent = 1.25f;
  p.renderType = 2;
  p.gridMode = 3;
  const Result r = setup(header(), p);
  EXPECT_EQ(r.attributes.pixelsPerEm, float(10920 * 72 * kUnit));  // 11.99707, not 12
  EXPECT_NEAR(r.attributes.pixelsPerEm, 11.99707, 1e-5);
  EXPECT_EQ(r.attributes.renderType, 2);
  EXPECT_EQ(r.attributes.gridMode, 3);
  EXPECT_EQ(r.attributes.exponent, 1.25f);
  EXPECT_EQ(r.attributes.coverageOne, 1.0f);
  EXPECT_EQ(r.attributes.colorFilterOn, 1u);
  EXPECT_EQ(r.attributes.colorFilterStrength, 0.5f);
  EXPECT_EQ(r.attributes.matrix[6], 0.0f);
  EXPECT_EQ(r.attributes.matrix[8], 1.0f);
}

// The two axes round differently: a height goes up from a fraction of 0.2, a width from 0.5. Each
// pair of cases sits one unit either side of its threshold, since 3.2 * 65536 = 209715.2 and 3.5 *
// 65536 = 229376.
TEST(ADFRenderSetup, FeatureSizesSnapToWholePixels) {
  struct Case {
    bool yAxis;
    int32_t feature, snapped;
  } const cases[] = {
      {true, 209715, 3 << 16},   // 3.2 - one unit: a height below a fraction of 0.2 rounds down
      {true, 209716, 4 << 16},   // 3.2 rounds up
      {false, 229376, 4 << 16},  // 3.5 rounds to the nearest
      {false, 229375, 3 << 16},
  };
  for (const Case& c : cases) {
    ADFGlyphPath path = header();
    // Only the hinted axis gets a flag and a size, so the exact flag comparison at the end also
    // shows that the other axis was not reported as hinted.
    path.hintFlags = c.yAxis ? kADFHintY : kADFHintX;
    (c.yAxis ? path.sizeY : path.sizeX) = sizeFor(c.feature);
    ADFGlyphRenderParams p = params();
    p.gridMode = kADFGridSnap;
    const Result r = setup(path, p);
    // The snapped scale is the one that stretches the feature to its whole size: a 3.5 pixel width
    // snapped to 4 needs about 4 / 3.5 = 1.14 times the plain scale. The plain scale must stay
    // unchanged beside it.
    const float snappedScale = c.yAxis ? r.scale.snappedScaleY : r.scale.snappedScaleX;
    const float size = c.yAxis ? path.sizeY : path.sizeX;
    // The ratio and the products truncate: a few units short of whole.
    EXPECT_NEAR(ADFFixedMul(ADFFloatToFixed(size), ADFFloatToFixed(snappedScale)), c.snapped, 4) << c.feature;
    EXPECT_EQ(c.yAxis ? r.scale.scaleY : r.scale.scaleX, float(kScale * kUnit));
    EXPECT_EQ(r.placement.phase, 1);
    EXPECT_EQ(r.metrics.flags, kADFMetricsSnapped | (c.yAxis ? kADFMetricsHintY : kADFMetricsHintX));
  }
}

// With anchor and offsets at 0 the anchor lies at the origin less half a pixel, and the shift
// takes it to a fraction of 0.5. Origin 10.75 gives 10.25, shifted by 0.25 to 10.5; adding the
// half again gives column 11. Without the shift, 10.75 would floor to column 10.
TEST(ADFRenderSetup, PositionSnapShiftsAnchorsToPixelCentres) {
  struct Case {
    float originX;
    double shift;
    int32_t column;
  } const cases[] = {
      {10.0f, 0.0, 10},  // the anchor at 9.5 past the half-pixel move: an exact half is not moved
      {10.25f, -0.25, 10},
      {10.75f, 0.25, 11},
      {10.5f, 0.5, 11},
  };
  for (const Case& c : cases) {
    ADFGlyphPath path = header();
    path.hintFlags = kADFHintX;
    ADFGlyphRenderParams p = params(c.originX);
    p.gridMode = kADFGridSnap;
    const Result r = setup(path, p);
    EXPECT_EQ(r.scale.shiftX, float(c.shift)) << c.originX;
    EXPECT_EQ(r.placement.column, c.column) << c.originX;
    EXPECT_EQ(r.placement.phase, 1);
  }
}

TEST(ADFRenderSetup, GreyPreciseSnappingUsesThirds) {
  ADFGlyphPath path = header();
  path.scale = 1.0f;
  ADFGlyphRenderParams p = params(10.3f);
  // Dividing by `kScale` cancels the shortfall of the pixels per em, leaving a glyph about 5.5
  // pixels wide. Width 6 is then 6.5 rounded down, and width 7 is 7.17 rounded down.
  p.scaleX = 5.5f * 65536.0f / kScale;
  const Result plain = setup(path, p);
  p.gridMode = kADFGridSnapThirds;
  const Result thirds = setup(path, p);
  EXPECT_EQ(plain.placement.width, 6);    // 5.5 + 1
  EXPECT_EQ(thirds.placement.width, 7);   // 5.5 + 1 + 2/3
  EXPECT_EQ(plain.placement.column, 10);  // 9.8 + 0.5
  EXPECT_EQ(thirds.placement.column, 9);  // 9.8 + 0x2AAA
  EXPECT_EQ(thirds.metrics.flags & (kADFMetricsThirdsX | kADFMetricsPrecise),
            kADFMetricsThirdsX | kADFMetricsPrecise);
  EXPECT_EQ(thirds.placement.height, plain.placement.height);

  // A shift of more than a sixth of a pixel moves by a third and sets the phase.
  path.hintFlags = kADFHintX;
  // Origin 10.75 asks for a shift of +0.25, more than a sixth, so a third comes off, leaving about
  // -0.083 with phase 0. Origin 10.25 is the mirror case with phase 2, and 10.0 needs no shift and
  // keeps the middle phase 1.
  for (const auto& [origin, phase] : {std::pair{10.75f, 0}, std::pair{10.25f, 2}, std::pair{10.0f, 1}}) {
    p.originX = origin;
    const Result r = setup(path, p);
    EXPECT_EQ(r.placement.phase, phase) << origin;
    // A third has no exact 16.16 value, hence the one unit of slack.
    EXPECT_LE(std::fabs(r.scale.shiftX), 1.0 / 6 + kUnit) << origin;
  }
}

// Cutoffs given in the wrong order are exchanged, and each is limited to the range -20 to 20.
// Exchanged values come back through 16.16, so 0.3f is expected as its nearest fixed-point value,
// whereas ordered ones must keep every bit of the float.
TEST(ADFRenderSetup, CutoffsAreOrderedAndClamped) {
  struct Case {
    float outside, inside, wantOutside, wantInside;
  } const cases[] = {
      {0.1f, 0.2f, 0.1f, 0.2f},  // in order and in range: the floats themselves
      {0.7f, 0.3f, float(ADFFloatToFixed(0.3f) * kUnit), float(ADFFloatToFixed(0.7f) * kUnit)},
      {-1.0f, 25.0f, -1.0f, 20.0f},
      {-30.0f, 0.5f, -20.0f, 0.5f},
  };
  for (const Case& c : cases) {
    ADFGlyphRenderParams p = params();
    p.outsideCutoff = c.outside, p.insideCutoff = c.inside;
    const Result r = setup(header(), p);
    EXPECT_EQ(r.attributes.outsideCutoff, c.wantOutside) << c.outside;
    EXPECT_EQ(r.attributes.insideCutoff, c.wantInside) << c.inside;
  }
}

TEST(ADFRenderSetup, TinyAnglesAreUprightAndRotationDropsTheGridMode) {
  ADFGlyphPath path = header();
  path.hintFlags = kADFHintX;
  ADFGlyphRenderParams p = params(10.25f);
  p.gridMode = kADFGridSnap;
  // In 16.16 this angle is 0.07 of a unit and becomes 0, so the glyph still counts as upright and
  // is snapped by -0.25 as at any origin of 10.25.
  p.angle = 1e-6f;
  Result r = setup(path, p);
  EXPECT_EQ(r.attributes.gridMode, kADFGridSnap);
  EXPECT_EQ(r.scale.shiftX, -0.25f);
  p.angle = 0.5f;
  p.gridMode = kADFGridFitPath;
  r = setup(path, p);
  EXPECT_EQ(r.attributes.gridMode, 0);
  // The path still has its x hint, so empty flags show that rotation drops hinting along with the
  // grid mode.
  EXPECT_EQ(r.metrics.flags, 0u);
  EXPECT_EQ(r.scale.shiftX, 0.0f);
}

TEST(ADFRenderSetup, NegativeScalesDrawNothing) {
  for (const auto& [sx, sy] : {std::pair{-1.0f, 1.0f}, std::pair{1.0f, -2.0f}}) {
    ADFGlyphRenderParams p = params();
    p.scaleX = sx, p.scaleY = sy;
    const Result r = setup(header(), p);
    EXPECT_EQ(sx < 0 ? r.placement.width : r.placement.height, 0);
    EXPECT_EQ(sx < 0 ? r.attributes.matrix[0] : r.attributes.matrix[4], 0.0f);
  }
  // An em size of zero empties both axes even though both scales are positive.
  ADFGlyphPath noEm = header();
  noEm.emSize = 0.0f;
  const Result r = setup(noEm, params());
  EXPECT_EQ(r.placement.width, 0);
  EXPECT_EQ(r.placement.height, 0);
}

// Corners of the unit square land where rotating the upright placement
// about the pivot puts them (in doubles), inside the image's box.
TEST(ADFRenderSetup, RotatedGlyphsMapAboutThePivot) {
  ADFGlyphPath path = header();
  path.offsetX = 0.25f, path.offsetY = 0.125f;
  for (float angle : {0.5f, -1.2f, 3.0f, 1.5707964f}) {
    ADFGlyphRenderParams p = params(30.0f, 40.0f);
    p.scaleX = 24.0f, p.scaleY = 16.0f;
    p.pivotX = 35.0f, p.pivotY = 38.0f;
    p.angle = angle;
    const Result r = setup(path, p);
    // The reference takes the angle after the same trip through 16.16, so that rounding is not
    // counted as an error of the matrix.
    const double a = ADFFixedToFloat(ADFFloatToFixed(angle));
    const double cs = std::cos(a), sn = std::sin(a);
    const double sx = r.scale.scaleX, sy = r.scale.scaleY;
    const float* m = r.attributes.matrix;
    EXPECT_NEAR(m[0], cs * sx, 0.01);
    EXPECT_NEAR(m[1], -sn * sy, 0.01);
    EXPECT_NEAR(m[3], sn * sx, 0.01);
    EXPECT_NEAR(m[4], cs * sy, 0.01);
    for (const auto& [X, Y] :
         {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{1.0, 1.0}}) {
      // The corner's upright position relative to the pivot. For corner (0, 0), with scales near
      // 24 and 16, this is 30 - 6 - 35 = -11 and 40 - 2 - 38 = 0; a quarter turn then puts it near
      // (34.5, 26.5) once the half pixel is taken off.
      const double qx = 30.0 + (X - 0.25) * sx - 35.0, qy = 40.0 + (Y - 0.125) * sy - 38.0;
      const double wantX = 35.0 + cs * qx - sn * qy - 0.5, wantY = 38.0 + sn * qx + cs * qy - 0.5;
      // The matrix maps into the image, whose top-left sample is at column and row, so both must
      // be added to compare with page positions.
      const double gotX = r.placement.column + m[0] * X + m[1] * Y + m[2];
      const double gotY = r.placement.row + m[3] * X + m[4] * Y + m[5];
      EXPECT_NEAR(gotX, wantX, 0.02) << angle;
      EXPECT_NEAR(gotY, wantY, 0.02) << angle;
      EXPECT_GE(gotX - r.placement.column, -0.5);
      EXPECT_LE(gotX - r.placement.column, r.placement.width + 0.5);
      EXPECT_GE(gotY - r.placement.row, -0.5);
      EXPECT_LE(gotY - r.placement.row, r.placement.height + 0.5);
    }
  }
}

struct Placed {
  ADFPlacement placement{};
  ADFScaleInfo scale{};
};
// The parameters carry only the origin: size, resolution and grid mode keep the defaults of
// `params`. A match with a set-up made at other sizes therefore proves that scales and snapping
// come from the metrics.
Placed place(const ADFGlyphMetrics& metrics, float x, float y, bool centre) {
  Placed out;
  const ADFGlyphRenderParams p = params(x, y);
  ADFPlaceCachedGlyph(nullptr, &p, &metrics, &out.placement, &out.scale, centre);
  return out;
}
void expectSamePlacement(const ADFPlacement& a, const ADFScaleInfo& sa, const Placed& b, const char* what) {
  EXPECT_EQ(a.column, b.placement.column) << what;
  EXPECT_EQ(a.row, b.placement.row) << what;
  EXPECT_EQ(a.phase, b.placement.phase) << what;
  EXPECT_EQ(sa.shiftX, b.scale.shiftX) << what;
  EXPECT_EQ(sa.shiftY, b.scale.shiftY) << what;
  EXPECT_EQ(sa.scaleX, b.scale.scaleX) << what;
  EXPECT_EQ(sa.snappedScaleY, b.scale.snappedScaleY) << what;
}

// Every render type and grid mode, with and without hints, at origins of
// assorted fractions: the cached placement is the fresh one.
TEST(ADFPlaceCachedGlyph, MatchesTheSetUpOfUprightGlyphs) {
  int compared = 0;
  for (int32_t renderType = 0; renderType <= 4; ++renderType) {
    for (int32_t gridMode = 0; gridMode <= 3; ++gridMode) {
      for (uint32_t hints = 0; hints <= 3; ++hints) {
        ADFGlyphPath path = header();
        // These values are all sums of a few powers of two, so they are exact in float and in
        // 16.16, and the exact comparisons are not upset by rounding.
        path.emSize = 1.4375f;
        path.offsetX = 0.140625f, path.offsetY = 0.3125f;
        path.hintFlags = hints;
        path.anchorX = 0.1875f, path.sizeX = 0.0859375f;
        path.anchorY = 0.5f, path.sizeY = 0.34375f;
        // The fractions cover whole, tied and ordinary positions; the negative origins check that
        // columns and rows round down rather than towards zero.
        for (float x : {10.0f, 10.1f, 10.3f, 10.5f, 10.77f, -3.9f}) {
          for (float y : {20.0f, 20.45f, 20.6f, -7.2f}) {
            ADFGlyphRenderParams p = params(x, y);
            p.pointSize = 13.0f, p.resolution = 72;
            p.renderType = renderType, p.gridMode = gridMode;
            const Result fresh = setup(path, p);
            const std::string what = "type " + std::to_string(renderType) + " mode " +
                                     std::to_string(gridMode) + " hints " + std::to_string(hints) + " at " +
                                     std::to_string(x) + "," + std::to_string(y);
            expectSamePlacement(fresh.placement, fresh.scale, place(fresh.metrics, x, y, true), what.c_str());
            // Whole pixels move the column and row only.
            const Placed moved = place(fresh.metrics, x + 3.0f, y - 2.0f, true);
            EXPECT_EQ(moved.placement.column, fresh.placement.column + 3) << what;
            EXPECT_EQ(moved.placement.row, fresh.placement.row - 2) << what;
            EXPECT_EQ(moved.placement.phase, fresh.placement.phase) << what;
            EXPECT_EQ(moved.scale.shiftX, fresh.scale.shiftX) << what;
            EXPECT_EQ(moved.scale.shiftY, fresh.scale.shiftY) << what;
            ++compared;
          }
        }
      }
    }
  }
  // Guards against a loop that silently runs short: 1920 combinations must have been compared.
  EXPECT_EQ(compared, 5 * 4 * 4 * 6 * 4);
}

TEST(ADFPlaceCachedGlyph, WithoutTheCentreFlagSitsHalfAPixelOn) {
  ADFGlyphPath path = header();
  path.hintFlags = kADFHintX | kADFHintY;
  path.anchorX = 0.25f, path.sizeX = 0.125f, path.anchorY = 0.5f, path.sizeY = 0.25f;
  for (float x : {10.0f, 10.2f, 10.6f}) {
    ADFGlyphRenderParams p = params(x, 20.3f);
    p.pointSize = 40.0f;
    p.gridMode = kADFGridSnap;
    const Result fresh = setup(path, p);
    ADFGlyphRenderParams on = p;
    // The centre flag takes half a pixel off the origin, so clearing it must equal a centred
    // set-up with the origin half a pixel on: 10.2 uncentred is 10.7 centred. The metrics come
    // from the unmoved origin, which works because they do not depend on it.
    on.originX += 0.5f, on.originY += 0.5f;
    const Result half = setup(path, on);
    expectSamePlacement(half.placement, half.scale, place(fresh.metrics, x, 20.3f, false),
                        "clear centre flag");
  }
}

TEST(ADFPlaceCachedGlyph, ThirdsWithoutTheXHintOnlySetThePhase) {
  ADFGlyphMetrics metrics{};
  // Hand-made metrics with thirds on but no x hint: there is no anchor to align, so the phase
  // stays in the middle and the shift stays 0.
  metrics.flags = kADFMetricsSnapped | kADFMetricsThirdsX | kADFMetricsPrecise;
  metrics.pixelsPerUnitX = 12.0f, metrics.pixelsPerUnitY = 12.0f, metrics.unsnappedPixelsPerUnitY = 12.0f;
  const Placed r = place(metrics, 10.3f, 20.0f, true);
  EXPECT_EQ(r.placement.phase, 1);
  EXPECT_EQ(r.scale.shiftX, 0.0f);
  EXPECT_EQ(r.scale.shiftY, 0.0f);
  // Thirds add a sixth of a pixel before rounding down, not a half: 10.3 - 0.5 + 0.167 = 9.97
  // gives column 9.
  EXPECT_EQ(r.placement.column, (ADFFloatToFixed(10.3f) - 0x8000 + 0x2AAA) >> 16);
  metrics.flags = 0;  // no snapping: no phase
  const Placed plain = place(metrics, 10.3f, 20.0f, true);
  // Phase 0 also occurs with thirds, as the outcome for origin 10.75 above, so the phase alone
  // does not tell whether snapping was on; the flags do.
  EXPECT_EQ(plain.placement.phase, 0);
}

}  // namespace
}  // namespace text
