// The path preparation: transform, stroke-width scale, grid fitting and the
// flattening of curves. The curve counts come first (one record a curve) so
// that the prepared path is one allocation of its exact size.
#include "text/glyphcore/ADFPreparePath.h"

#include "gc/alloc/SystemMemory.h"
#include "text/glyphcore/ADFFixed.h"
#include "text/glyphcore/ADFGridFit.h"

namespace text {
namespace {

// Turns a glyph path of floating point moves, lines and quadratic curves into a fixed point path
// in which each curve has become a run of lines. The points are transformed into a working copy,
// which the grid fitter may then alter in place. Only after that are the curves measured, so that
// their line counts suit the fitted shape. These counts give the size of the result, and the final
// pass must write exactly that many elements.
constexpr int32_t kRootFive = 0x23C6E;            // sqrt(5) in 16.16
constexpr int32_t kTableDeviationLimit = 0x1FFF;  // squared deviations below 32.0 in 24.8
constexpr int32_t kOverflowSegments = 121;

// floor(a x b / 2^24): the product of two 16.16 values in 24.8, low 32 bits.
int32_t mul24(int32_t a, int32_t b) { return shiftRightFloor(int64_t(a) * b, 24); }

struct Affine {
  int32_t m[6];
  int32_t x(int32_t px, int32_t py) const {
    return wrapAdd(wrapAdd(m[2], ADFFixedMul(px, m[0])), ADFFixedMul(py, m[1]));
  }
  int32_t y(int32_t px, int32_t py) const {
    return wrapAdd(wrapAdd(m[5], ADFFixedMul(px, m[3])), ADFFixedMul(py, m[4]));
  }
};

// The factor a transform applies to a stroke's width: a uniform scale's
// magnitude, else the square root of the determinant's magnitude (a
// mirrored rendering has a negative determinant and keeps its width).
int32_t widthScale(const Affine& a) {
  const int32_t* m = a.m;
  if (m[0] == m[4] && m[1] == 0 && m[3] == 0) return wrapAbs(m[0]);
  // The determinant is in 24.8. A rotation combined with a scale of 2 gives 4.0 and hence a width
  // factor of 2.
  const int32_t det = wrapSub(mul24(m[0], m[4]), mul24(m[1], m[3]));
  return static_cast<int32_t>(ADFFixedSqrtBits(det < 0 ? 0u - uint32_t(det) : uint32_t(det), 34));
}

struct CurveRecord {
  int32_t segments;
  int32_t x0, y0, cx, cy, x1, y1;
};

// The curve's point at t = 1/2, on one axis.
int32_t halfway(int32_t p0, int32_t c, int32_t p1) { return wrapAdd(wrapAdd(p0, p1) >> 1, c) >> 1; }

// Lines k / n of the way along the curve for k = 1 .. n - 1, then its end.
ADFFixedPathElement* emitCurve(const CurveRecord& c, ADFFixedPathElement* out) {
  if (c.segments == 2) {
    *out++ = {kADFLineTo, halfway(c.x0, c.cx, c.x1), halfway(c.y0, c.cy, c.y1), 0, 0};
  } else if (c.segments >= 3) {
    // The curve is evaluated as ((a * t + b) * t + start) with a = start + end - 2 * control and b
    // = 2 * (control - start). t grows by a rounded reciprocal, so the end point is written from
    // the record and not computed. For one segment or more, exactly that many elements are
    // written, as the caller's size assumes.
    const int32_t inv = ADFReciprocal(uint32_t(c.segments));
    const int32_t ax = wrapSub(wrapAdd(c.x0, c.x1), wrapMul(2, c.cx)), bx = wrapMul(2, wrapSub(c.cx, c.x0));
    const int32_t ay = wrapSub(wrapAdd(c.y0, c.y1), wrapMul(2, c.cy)), by = wrapMul(2, wrapSub(c.cy, c.y0));
    int32_t t = 0;
    for (int32_t k = 1; k < c.segments; ++k) {
      t = wrapAdd(t, inv);
      const int32_t x = wrapAdd(c.x0, ADFFixedMul(wrapAdd(ADFFixedMul(ax, t), bx), t));
      const int32_t y = wrapAdd(c.y0, ADFFixedMul(wrapAdd(ADFFixedMul(ay, t), by), t));
      *out++ = {kADFLineTo, x, y, 0, 0};
    }
  }
  *out++ = {kADFLineTo, c.x1, c.y1, 0, 0};
  return out;
}

template <typename T>
T* allocate(uint64_t count) {
  // An empty path still asks for one record, so a null result means failure and nothing else.
  if (count == 0) count = 1;
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(gc::systemNew(size_t(count) * sizeof(T), 0));
}

}  // namespace

int32_t ADFCurveSegmentCount(int32_t x0, int32_t y0, int32_t cx, int32_t cy, int32_t x1, int32_t y1) {
  // The measure is how far the control point lies from the middle of the chord. A deviation of (3,
  // 4) pixels gives d = 25.0, which is 6400 in 24.8 and selects table entry 800.
  const int32_t dx = wrapSub(cx, wrapAdd(x0, x1) >> 1);
  const int32_t dy = wrapSub(cy, wrapAdd(y0, y1) >> 1);
  const int32_t d = wrapAdd(mul24(dx, dx), mul24(dy, dy));
  // A negative d means the sum has left its range. The result matches what the formula below gives
  // at the top of the range: the fourth root of nearly 2^23 is about 53.8, and times sqrt(5) plus
  // one that makes 121.
  if (d < 0) return kOverflowSegments;
  if (d <= kTableDeviationLimit) return ADFCurveSegmentsFromTable(uint32_t(d) >> 3);
  const int32_t fourthRoot = ADFFixedRSqrt(ADFFixedRSqrt12(d));
  if (fourthRoot == kFixedOne) return 3;
  return (ADFFixedMul(fourthRoot, kRootFive) >> 16) + 1;
}

ADFFixedPath* ADFPreparePath(ADFCore* core, const ADFGlyphPath* path, const ADFRenderAttributes* attributes) {
  if (!path || !attributes || path->elementCount > uint32_t(INT32_MAX)) return nullptr;
  Affine a;
  for (int i = 0; i < 6; ++i) a.m[i] = ADFFloatToFixed(attributes->matrix[i]);
  const uint32_t count = path->elementCount;
  const ADFPathElement* in = path->elements();

  ADFFixedPathElement* moved = allocate<ADFFixedPathElement>(count);
  if (!moved) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t x = ADFFloatToFixed(in[i].x), y = ADFFloatToFixed(in[i].y);
    moved[i] = {in[i].op, a.x(x, y), a.y(x, y), 0, 0};
    if (in[i].op == kADFCurveTo) {
      const int32_t cx = ADFFloatToFixed(in[i].cx), cy = ADFFloatToFixed(in[i].cy);
      moved[i].cx = a.x(cx, cy);
      moved[i].cy = a.y(cx, cy);
    }
  }

  int32_t width = 0;
  // The width is scaled before fitting, because the stroke fitter expects it in pixels and rounds
  // it there.
  if (path->kind == kADFStrokeGlyph) width = ADFFixedMul(ADFFloatToFixed(path->strokeWidth), widthScale(a));

  if (attributes->gridMode == kADFGridFitPath) {
    int fitted;
    if (path->kind == kADFStrokeGlyph) {
      const int32_t x0 = ADFFloatToFixed(path->xmin), y0 = ADFFloatToFixed(path->ymin);
      const int32_t x1 = ADFFloatToFixed(path->xmax), y1 = ADFFloatToFixed(path->ymax);
      fitted = ADFGridFitStroke(core, moved, int32_t(count), &width, a.x(x0, y0), a.y(x0, y0), a.x(x1, y1),
                                a.y(x1, y1));
    } else {
      fitted = ADFGridFitOutline(core, moved, int32_t(count), ADFFloatToFixed(attributes->pixelsPerEm));
    }
    // The fitters also report 0 for a path without elements, so in this mode an empty path gives
    // null, whereas without fitting it gives an empty result.
    if (!fitted) {
      gc::systemDelete(moved);
      return nullptr;
    }
  }

  CurveRecord* curves = allocate<CurveRecord>(count);
  if (!curves) {
    gc::systemDelete(moved);
    return nullptr;
  }
  uint64_t outputCount = count;
  uint32_t curveCount = 0;
  int32_t x0 = 0, y0 = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const ADFFixedPathElement& e = moved[i];
    if (e.op == kADFCurveTo) {
      const int32_t n = ADFCurveSegmentCount(x0, y0, e.cx, e.cy, e.x, e.y);
      curves[curveCount++] = {n, x0, y0, e.cx, e.cy, e.x, e.y};
      // The curve's own element is already in the count, so n lines add n - 1.
      outputCount += uint64_t(n - 1);
    }
    // The end of each element, moves included, is where the next curve starts.
    x0 = e.x, y0 = e.y;
  }

  ADFFixedPath* out = nullptr;
  // Both limits are checked before the size is computed: the count has to fit its 32-bit field,
  // and the byte size has to fit size_t.
  if (outputCount <= UINT32_MAX &&
      outputCount <= (SIZE_MAX - sizeof(ADFFixedPath)) / sizeof(ADFFixedPathElement))
    out = static_cast<ADFFixedPath*>(
        gc::systemNew(sizeof(ADFFixedPath) + size_t(outputCount) * sizeof(ADFFixedPathElement), 0));
  if (out) {
    out->kind = path->kind;
    out->width = path->kind == kADFStrokeGlyph ? width : 0;
    out->elementCount = uint32_t(outputCount);
    // The elements follow the header in the same allocation, so freeing the path releases both.
    out->elements = reinterpret_cast<ADFFixedPathElement*>(out + 1);
    ADFFixedPathElement* cursor = out->elements;
    const CurveRecord* curve = curves;
    for (uint32_t i = 0; i < count; ++i) {
      if (moved[i].op == kADFCurveTo) {
        cursor = emitCurve(*curve++, cursor);
      } else {
        *cursor++ = {moved[i].op, moved[i].x, moved[i].y, 0, 0};
      }
    }
  }
  // Success and a failed output allocation both pass here, so the two working arrays are released
  // either way and out is null on failure.
  gc::systemDelete(curves);
  gc::systemDelete(moved);
  return out;
}

void ADFFixedPathFree(ADFCore*, ADFFixedPath* path) {
  if (path) gc::systemDelete(path);
}

}  // namespace text
