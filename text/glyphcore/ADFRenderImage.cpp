/*
 * Turns a glyph path into either the coverage of a glyph image or an array of float distances, and
 * creates and frees the core object that carries a context pointer. Both renderers fill a sample
 * grid with the far distance, have ADFPreparePath flatten the path, then run the distance pass
 * and, for outlines, the winding pass that signs its results. A stroke is measured from its centre
 * line, so half its width goes into the cutoffs while the passes run. The grid and the prepared
 * path belong to the call and are released before it returns.
 */
#include "text/glyphcore/ADFRenderImage.h"

#include <algorithm>
#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "text/glyphcore/ADFCoverage.h"
#include "text/glyphcore/ADFDistance.h"
#include "text/glyphcore/ADFFixed.h"
#include "text/glyphcore/ADFPreparePath.h"
#include "text/glyphcore/ADFWindingSign.h"

namespace text {
namespace {

bool isGlyphPath(const ADFGlyphPath* path) { return path && path->magic == kADFGlyphPathMagic; }

// Half the prepared stroke width, at most kADFMaxStrokeShift.
int32_t strokeShift(const ADFFixedPath* path) { return std::min(path->width >> 1, kADFMaxStrokeShift); }

// A cutoff lowered by the stroke's shift.
float lowered(float cutoff, int32_t shift) {
  // Example: a stroke 4.0 grid units wide has a shift of 2.0, so cutoffs of -1.0 and 1.0 become
  // -3.0 and -1.0.
  return ADFFixedToFloat(wrapSub(ADFFloatToFixed(cutoff), shift));
}

// Runs `pass` with the cutoffs lowered by a stroke's shift, then puts the
// caller's bits back; outlines run it unchanged.
template <typename Pass>
void withStrokeCutoffs(const ADFFixedPath* path, ADFRenderAttributes* a, Pass pass) {
  if (path->kind != kADFStrokeGlyph) {
    pass();
    return;
  }
  const int32_t shift = strokeShift(path);
  // The original floats are kept rather than recomputed by adding the shift back, because a trip
  // through 16.16 can change their low bits.
  const float outside = a->outsideCutoff, inside = a->insideCutoff;
  a->outsideCutoff = lowered(outside, shift);
  a->insideCutoff = lowered(inside, shift);
  pass();
  a->outsideCutoff = outside;
  a->insideCutoff = inside;
}

// The distances of a prepared path: a stroke's to its centre line, an
// outline's signed by the winding pass.
void distances(ADFCore* core, const ADFFixedPath* path, const ADFRenderAttributes* a, ADFDistanceGrid* grid) {
  ADFPolylineDistances(path, a, grid);
  if (path->kind != kADFStrokeGlyph) ADFApplyWindingSign(core, path, a, grid);
}

}  // namespace

ADFCore* ADFCoreCreate(void* context) {
  auto* core = static_cast<ADFCore*>(gc::systemNew(sizeof(ADFCore), 0));
  if (core) core->context = context;
  return core;
}

void ADFCoreDestroy(ADFCore* core) {
  if (core) gc::systemDelete(core);
}

void* ADFCoreGetContext(const ADFCore* core) { return core ? core->context : nullptr; }

void ADFRenderGlyphImage(ADFCore* core, const ADFGlyphPath* path, ADFRenderAttributes* attributes,
                         ADFGlyphImage* image) {
  if (!image || image->width == 0 || image->height == 0) return;
  const int32_t w = image->width, h = image->height;
  // Clearing comes before the path, attribute and type checks, so a rejected request still leaves
  // a blank image. The byte count is computed in size_t, not int.
  std::memset(image->pixels, 0, size_t(w) * h * (image->format ? 4 : 1));
  if (!isGlyphPath(path) || !attributes) return;
  const int32_t type = attributes->renderType;
  if (type < 0 || type > kADFCoverageLcdVerticalBgr) return;
  // Sub-pixel words would overrun an image of one byte a pixel.
  if (type != kADFCoverageGrey && image->format == 0) return;

  ADFDistanceGrid layout{w, h, kFixedOne, kFixedOne, kFixedOne, kFixedOne, nullptr};
  if (type == kADFCoverageLcd || type == kADFCoverageLcdReversed) {
    // Three samples a pixel: an image 10 wide gets 30 columns. 0x5555 is just under a third, so
    // three steps add up to 0xFFFF, one unit short of a pixel.
    layout.width = 3 * w, layout.stepX = 0x5555, layout.scaleX = 3 * kFixedOne;
  } else if (type != kADFCoverageGrey) {
    layout.height = 3 * h, layout.stepY = 0x5555, layout.scaleY = 3 * kFixedOne;
  }
  const size_t n = size_t(layout.width) * layout.height;
  auto* grid = static_cast<ADFDistanceGrid*>(gc::systemNew(sizeof(ADFDistanceGrid) + n * sizeof(int32_t), 0));
  if (!grid) return;
  *grid = layout;
  // The samples lie behind the header in the same block. The pointer is set after the header copy,
  // which would overwrite it with the layout's null.
  grid->samples = reinterpret_cast<int32_t*>(grid + 1);
  std::fill_n(grid->samples, n, kADFFarDistance);

  ADFFixedPath* fixed = ADFPreparePath(core, path, attributes);
  if (fixed) {
    withStrokeCutoffs(fixed, attributes, [&] {
      distances(core, fixed, attributes, grid);
      ADFDistanceToCoverage(grid, attributes, type, image);
    });
  }
  ADFDistanceGridFree(core, grid);
  ADFFixedPathFree(core, fixed);
}

void ADFRenderDistanceImage(ADFCore* core, const ADFGlyphPath* path, float cutoff, float* out, uint16_t width,
                            uint16_t height) {
  const size_t n = size_t(width) * height;
  if (n == 0 || !out) return;
  if (!isGlyphPath(path)) {
    std::fill_n(out, n, 0.0f);
    return;
  }
  const int32_t fw = int32_t(uint32_t(width) << 16), fh = int32_t(uint32_t(height) << 16);
  const int32_t m = int32_t(uint32_t(std::min(width, height)) << 16);
  uint32_t status;
  // Example for 64 x 32: m is 32.0 and inv 1/32, so the steps are 0.5 and 1.0 and the scales 2.0
  // and 1.0; 64 columns half a unit apart span the same 32 units as the rows.
  const int32_t inv = ADFFixedDiv(kFixedOne, m, &status);
  ADFDistanceGrid grid{width,
                       height,
                       ADFFixedDiv(m, fw, &status),
                       ADFFixedDiv(m, fh, &status),
                       inv == kFixedOne ? fw : ADFFixedMul(fw, inv),
                       inv == kFixedOne ? fh : ADFFixedMul(fh, inv),
                       nullptr};
  auto* samples = static_cast<int32_t*>(gc::systemNew(n * sizeof(int32_t), 0));
  if (!samples) return;
  std::fill_n(samples, n, kADFFarDistance);
  grid.samples = samples;

  // The zeroed grid mode keeps the preparation from grid-fitting the outline.
  ADFRenderAttributes local{};
  local.matrix[0] = local.matrix[4] = ADFFixedToFloat(m);
  local.matrix[8] = 1.0f;
  local.outsideCutoff = -cutoff;
  local.insideCutoff = cutoff;
  local.exponent = 1.0f;
  local.coverageOne = 1.0f;
  local.colorFilterStrength = 0.5f;

  ADFFixedPath* fixed = ADFPreparePath(core, path, &local);
  if (!fixed) {
    gc::systemDelete(samples);
    return;
  }
  withStrokeCutoffs(fixed, &local, [&] { distances(core, fixed, &local, &grid); });
  if (fixed->kind == kADFStrokeGlyph) {
    const int32_t shift = strokeShift(fixed);
    // Undoes the lowering on the sample side: with a shift of 2.0, a sample at the lowered cutoff
    // -3.0 reads -1.0, the caller's own cutoff.
    for (size_t i = 0; i < n; ++i) samples[i] = wrapAdd(samples[i], shift);
  }
  ADFFixedPathFree(core, fixed);
  for (size_t i = 0; i < n; ++i) out[i] = ADFFixedToFloat(samples[i]);
  gc::systemDelete(samples);
}

}  // namespace text
