// The glyph path record: a glyph outline moved into the normalised unit
// square (its padded box fits inside with room for the distance ramp), with
// the transform used, the em size in the same units and the glyph's snap
// hints; the outline the renderer hands in; the 16-bit floats of the packed
// hints; and the box normalisation that computes the transform.
//
// Invariant: an ADFGlyphPath is one block from gc::systemNew: the 80-byte
// header, then `elementCount` path elements of 20 bytes, `totalSize` bytes
// in all. Every normalised coordinate is fixed(c) x s + t in 16.16, so the
// record holds exactly what the 16.16 rendering will read back.
#pragma once

#include <cstdint>

#include "text/glyphcore/ADFCore.h"

namespace text {

enum ADFPathOp : int32_t { kADFMoveTo = 0, kADFLineTo = 1, kADFCurveTo = 2 };

// One element of an outline or a record: the end point, and for a curve
// (op 2) its control point; cx and cy mean nothing for the other ops.
struct ADFPathElement {
  int32_t op;
  float x, y, cx, cy;
};
static_assert(sizeof(ADFPathElement) == 20);

inline constexpr int32_t kADFStrokeGlyph = 1;  // the outline is a stroke's centre line
inline constexpr uint32_t kADFHintX = 1;       // hint flags: an x anchor and size
inline constexpr uint32_t kADFHintY = 2;       // a y anchor and size

// The outline built by the glyph renderer, in font units.
struct ADFOutline {
  int32_t kind;       // kADFStrokeGlyph, otherwise filled
  float strokeWidth;  // kind 1 only
  float xmin, ymin, xmax, ymax;
  float emSize;
  uint32_t charCode;     // copied into the record for the font analysis
  uint32_t builderWord;  // belongs to the outline's builder; never read here
  int32_t elementCount;
  const ADFPathElement* elements;
  // x anchor, y anchor, x size, y size as 16-bit floats, least significant
  // byte first, then the 32-bit hint flags, least significant byte first.
  uint8_t packedHints[12];
};

inline constexpr uint32_t kADFGlyphPathMagic = 0x494D5031;
inline constexpr uint32_t kADFGlyphPathHeaderBytes = 80;

struct ADFGlyphPath {
  uint32_t magic;          // kADFGlyphPathMagic
  uint32_t totalSize;      // 80 + 20 x elementCount
  uint32_t elementOffset;  // 80
  uint32_t elementCount;
  uint32_t charCode;
  float scale;   // normalised units per font unit
  float emSize;  // em size in normalised units
  int32_t kind;
  float strokeWidth;  // normalised, kind 1; else 0
  float offsetX, offsetY;
  float xmin, ymin, xmax, ymax;  // normalised, grown by half the stroke for kind 1
  float anchorX, anchorY;        // meaningful under kADFHintX / kADFHintY
  float sizeX, sizeY;            // 0 when the hint is absent
  uint32_t hintFlags;

  ADFPathElement* elements() { return reinterpret_cast<ADFPathElement*>(this + 1); }
  const ADFPathElement* elements() const { return reinterpret_cast<const ADFPathElement*>(this + 1); }
};
static_assert(sizeof(ADFGlyphPath) == kADFGlyphPathHeaderBytes);

// 16-bit float: sign in bit 15, exponent E in bits 14-10, mantissa M in bits
// 9-0 with its leading one in bit 9: 2^(E - 17) x M / 512, 0.0 when M is 0.
// Packing truncates; it returns 0 (stored, also for zeros and denormals),
// -1 below 2^-17 (0 stored) or 1 at 2^15 and above (nothing stored).
int ADFPackFloat16(float value, uint16_t* out);
float ADFUnpackFloat16(uint16_t packed);

// The normalising move of an outline's box: the uniform scale s that maps
// the larger side, enlarged by 1.4, onto 1.0, the offsets that centre the
// box, and the em size x s. s has 16 fraction bits only (a 1000-unit box
// gets 46/65536), and everything that reads a record uses that stored s.
void ADFNormalizeOutline(const ADFOutline* outline, float* scale, float* offsetX, float* offsetY,
                         float* emSize);

// A new record of the outline, or null for a null outline, a negative or
// oversized element count, missing elements, or a coordinate, width or em
// size that 16.16 cannot hold (32768 units or more in magnitude, or NaN).
// Free it with ADFGlyphPathFree.
ADFGlyphPath* ADFBuildGlyphPath(ADFCore* core, const ADFOutline* outline);
// Copies the packed hints of the outline into the record's hint fields.
void ADFUnpackSnapHints(const ADFOutline* outline, ADFGlyphPath* path);

// The entry operations of the renderer and the caches.
ADFGlyphPath* ADFGlyphPathCreate(ADFCore* core, const ADFOutline* outline);
uint32_t ADFGlyphPathSize(ADFCore* core, const ADFGlyphPath* path);  // 0 for null
void ADFGlyphPathFree(ADFCore* core, ADFGlyphPath* path);            // nothing for null

}  // namespace text
