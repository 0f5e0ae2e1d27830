// Glyph path records: box normalisation, the record build, its packed hints
// and the entry operations.
#include "text/glyphcore/ADFGlyphPath.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "text/glyphcore/ADFFixed.h"

namespace text {
namespace {

constexpr int32_t kMarginFactor = 0x16666;  // 1.4 less one unit
// The largest count for which 80 + 20 x count still fits in 32 bits, so the size sum in
// ADFBuildGlyphPath cannot wrap once the count has passed this limit.
constexpr uint32_t kMaxElements = (UINT32_MAX - kADFGlyphPathHeaderBytes) / sizeof(ADFPathElement);

// A value whose 16.16 form is what it says: below 32768 in magnitude.
bool fitsFixed(float v) { return std::fabs(v) < 32768.0f; }

// Must pass before anything is converted to 16.16. NaN fails too, since every comparison with it
// is false. Control points are tested for curves alone because the other ops leave cx and cy
// without meaning.
bool outlineFitsFixed(const ADFOutline& o) {
  if (!fitsFixed(o.strokeWidth) || !fitsFixed(o.emSize)) return false;
  if (!fitsFixed(o.xmin) || !fitsFixed(o.ymin) || !fitsFixed(o.xmax) || !fitsFixed(o.ymax)) return false;
  for (int32_t i = 0; i < o.elementCount; ++i) {
    const ADFPathElement& e = o.elements[i];
    if (!fitsFixed(e.x) || !fitsFixed(e.y)) return false;
    if (e.op == kADFCurveTo && (!fitsFixed(e.cx) || !fitsFixed(e.cy))) return false;
  }
  return true;
}

// fixed(c) x s + t, back to float: the 16.16 coordinate the rendering reads.
struct Normaliser {
  int32_t s, tx, ty;
  // With s = 46 a coordinate of 1000 becomes 65536000 x 46 / 65536 = 46000, about 0.70, before the
  // offset is added.
  int32_t fixedOf(float c, int32_t t) const { return wrapAdd(ADFFixedMul(ADFFloatToFixed(c), s), t); }
  float x(float c) const { return ADFFixedToFloat(fixedOf(c, tx)); }
  float y(float c) const { return ADFFixedToFloat(fixedOf(c, ty)); }
};

// Assembled byte by byte, so neither the alignment of the hint bytes nor the machine's byte order
// matters.
uint16_t readLittle16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

// Rebiases the exponent by 110 and keeps the top ten significand bits. For 1.0 the exponent field
// is 127, so e = 17 and the mantissa is 512, giving 17 x 1024 + 512 = 0x4600.
int ADFPackFloat16(float value, uint16_t* out) {
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const int32_t exponent = int32_t((bits >> 23) & 0xFF);
  if (exponent == 0) {
    *out = 0;
    return 0;
  }
  const int32_t e = exponent - 110;
  if (e < 0) {
    *out = 0;
    return -1;
  }
  // Infinities and NaN, with exponent field 255, also leave here. `*out` is untouched, so the
  // caller must supply its own value on a return of 1.
  if (e > 31) return 1;
  const uint32_t mantissa = ((bits & 0x7FFFFF) | 0x800000) >> 14;
  *out = uint16_t(((bits >> 31) ? 0x8000u : 0u) + (uint32_t(e) << 10) + mantissa);
  return 0;
}

float ADFUnpackFloat16(uint16_t packed) {
  if ((packed & 0x3FF) == 0) return 0.0f;
  const uint32_t sign = uint32_t(packed & 0x8000) << 16;
  const uint32_t exponent = ((packed >> 10) & 31u) + 110u;
  // The leading one in bit 9 is masked off because a 32-bit float implies it. 0x4600 thus yields
  // exponent field 17 + 110 = 127 and no fraction bits, which is 1.0 again.
  return std::bit_cast<float>(sign | exponent << 23 | uint32_t(packed & 0x1FF) << 14);
}

// The box, its larger side and the padded side are 64-bit: two coordinates
// below 32768 units in magnitude may lie 65535 units apart, which no 16.16
// word holds. So the scale stays 1 / (1.4 m) up to about 46,800 units and
// becomes 0 only beyond, where it is below one unit.
void ADFNormalizeOutline(const ADFOutline* outline, float* scale, float* offsetX, float* offsetY,
                         float* emSize) {
  int64_t x0 = ADFFloatToFixed(outline->xmin), y0 = ADFFloatToFixed(outline->ymin);
  int64_t x1 = ADFFloatToFixed(outline->xmax), y1 = ADFFloatToFixed(outline->ymax);
  // The outline of a stroke is its centre line, so the ink reaches half a width past the box on
  // each side and the scale has to allow for it.
  if (outline->kind == kADFStrokeGlyph) {
    const int64_t half = ADFFloatToFixed(outline->strokeWidth) >> 1;
    x0 -= half, y0 -= half;
    x1 += half, y1 += half;
  }
  const int64_t w = x1 - x0, h = y1 - y0;
  int64_t m = h < w ? w : h;
  // A box without extent, such as a single point, is treated as one unit wide to avoid a division
  // by zero.
  if (m == 0) m = kFixedOne;
  const int64_t side = (m * kMarginFactor) >> 16;
  // Stays 0 when the box is reversed on both axes, since `side` is then negative; scale, offsets
  // and em size all come out 0.
  int32_t s = 0;
  if (side > 0 && side <= INT32_MAX) {
    uint32_t status;  // not consulted: a failed division is a zero scale
    s = ADFFixedDiv(kFixedOne, int32_t(side), &status);
  } else if (side > 0) {
    // The divisor no longer fits the 32-bit argument of ADFFixedDiv, so the division is done in 64
    // bits. A side of 3,000,000,000 gives a scale of 1/65536.
    s = int32_t((int64_t(1) << 32) / side);
  }
  // Offsets are formed in font units and scaled once, with the truncated s. For a 1000-unit box
  // starting at 0, s = 46 and the offset is 9199/65536, so the box runs from about 0.14 to 0.84.
  const auto offset = [s](int64_t v) { return shiftRightFloor(v * s, 16); };
  *scale = ADFFixedToFloat(s);
  *offsetX = ADFFixedToFloat(offset(((side - w) >> 1) - x0));
  *offsetY = ADFFixedToFloat(offset(((side - h) >> 1) - y0));
  *emSize = ADFFixedToFloat(ADFFixedMul(ADFFloatToFixed(outline->emSize), s));
}

// Sizes are cleared first, so an absent hint reads as size 0. Anchors are left as they were
// without their flag, which is why a reader has to test hintFlags before using one.
void ADFUnpackSnapHints(const ADFOutline* outline, ADFGlyphPath* path) {
  const uint8_t* packed = outline->packedHints;
  path->hintFlags = uint32_t(packed[8]) | uint32_t(packed[9]) << 8 | uint32_t(packed[10]) << 16 |
                    uint32_t(packed[11]) << 24;
  path->sizeX = 0.0f;
  path->sizeY = 0.0f;
  if (path->hintFlags & kADFHintX) {
    path->anchorX = ADFUnpackFloat16(readLittle16(packed));
    path->sizeX = ADFUnpackFloat16(readLittle16(packed + 4));
  }
  if (path->hintFlags & kADFHintY) {
    path->anchorY = ADFUnpackFloat16(readLittle16(packed + 2));
    path->sizeY = ADFUnpackFloat16(readLittle16(packed + 6));
  }
}

ADFGlyphPath* ADFBuildGlyphPath(ADFCore*, const ADFOutline* outline) {
  // The count is checked before the elements are walked or the size is computed; both rely on it
  // being in range.
  if (!outline || outline->elementCount < 0 || uint32_t(outline->elementCount) > kMaxElements) return nullptr;
  if (outline->elementCount > 0 && !outline->elements) return nullptr;
  if (!outlineFitsFixed(*outline)) return nullptr;
  const uint32_t count = uint32_t(outline->elementCount);
  const uint32_t size = kADFGlyphPathHeaderBytes + count * uint32_t(sizeof(ADFPathElement));
  auto* path = static_cast<ADFGlyphPath*>(gc::systemNew(size, 0));
  if (!path) return nullptr;
  // Anchors without their hint bit are never read; clearing the header
  // keeps the record's bytes the same for the same outline.
  std::memset(path, 0, kADFGlyphPathHeaderBytes);
  path->magic = kADFGlyphPathMagic;
  path->totalSize = size;
  path->elementOffset = kADFGlyphPathHeaderBytes;
  path->elementCount = count;
  path->charCode = outline->charCode;
  ADFNormalizeOutline(outline, &path->scale, &path->offsetX, &path->offsetY, &path->emSize);

  // The transform is read back from the stored floats, not kept from the integer calculation. A
  // float holds 24 significant bits, so a large word may be rounded, and the coordinates must
  // agree with the scale and offsets a reader of the record sees.
  const Normaliser n{ADFFloatToFixed(path->scale), ADFFloatToFixed(path->offsetX),
                     ADFFloatToFixed(path->offsetY)};
  int32_t xmin = n.fixedOf(outline->xmin, n.tx), ymin = n.fixedOf(outline->ymin, n.ty);
  int32_t xmax = n.fixedOf(outline->xmax, n.tx), ymax = n.fixedOf(outline->ymax, n.ty);
  path->kind = outline->kind;
  path->strokeWidth = 0.0f;
  if (outline->kind == kADFStrokeGlyph) {
    // A width is a length, so it is scaled without an offset. The box is then grown by half of
    // this rounded width, in the units of the finished record.
    const int32_t w = ADFFixedMul(ADFFloatToFixed(outline->strokeWidth), n.s);
    path->strokeWidth = ADFFixedToFloat(w);
    const int32_t half = w >> 1;
    xmin = wrapSub(xmin, half), ymin = wrapSub(ymin, half);
    xmax = wrapAdd(xmax, half), ymax = wrapAdd(ymax, half);
  }
  path->xmin = ADFFixedToFloat(xmin), path->ymin = ADFFixedToFloat(ymin);
  path->xmax = ADFFixedToFloat(xmax), path->ymax = ADFFixedToFloat(ymax);
  // The hints are copied without the transform, because they are stored relative to the em size.
  ADFUnpackSnapHints(outline, path);

  ADFPathElement* out = path->elements();
  for (uint32_t i = 0; i < count; ++i) {
    const ADFPathElement& e = outline->elements[i];
    // Control fields of moves and lines are written as 0 so that stray values in the outline do
    // not make records of equal shapes differ.
    out[i] = ADFPathElement{e.op, n.x(e.x), n.y(e.y), 0.0f, 0.0f};
    if (e.op == kADFCurveTo) out[i].cx = n.x(e.cx), out[i].cy = n.y(e.cy);
  }
  return path;
}

ADFGlyphPath* ADFGlyphPathCreate(ADFCore* core, const ADFOutline* outline) {
  return outline ? ADFBuildGlyphPath(core, outline) : nullptr;
}

uint32_t ADFGlyphPathSize(ADFCore*, const ADFGlyphPath* path) { return path ? path->totalSize : 0; }

// Header and elements share one block, so a single delete releases both.
void ADFGlyphPathFree(ADFCore*, ADFGlyphPath* path) {
  if (path) gc::systemDelete(path);
}

}  // namespace text
