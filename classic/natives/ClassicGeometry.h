// The classic geometry objects and value conversions the natives share:
// new "plumo.geom.ColorTransform", "plumo.geom.Rectangle" and
// "plumo.geom.Matrix" and "plumo.display.BitmapData" objects made by calling the class found under that
// path as a constructor (a script that redefines the class gets its own
// constructor called), the colour transform of eight doubles, blend-mode
// values and float arrays as classic Arrays.
//
// Invariant: a path that resolves to no object leaves the result as it
// was; the result is whatever value the construction yields.
#pragma once

#include <cstdint>

#include "classic/natives/ClassicNatives.h"
#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace render {
class BitmapDataCore;
}

namespace classic {

// Red multiplier, red offset, green…, blue…, alpha multiplier, alpha
// offset; multipliers are plain factors, offsets channel units.
struct ColorTransformDoubles {
  double values[8];
};

// The blend-mode names by code (0 "opaque" to 14 "hardlight"), then null.
extern const char* const blendModeNames[16];

void makeColorTransformObject(ClassicNativeCall* call, const player::ColorTransform& source);
void makeRectangleObject(ClassicNativeCall* call, int32_t x, int32_t y, int32_t width, int32_t height);
void makeMatrixObject(ClassicNativeCall* call, const player::MATRIX& source);
// out (owned) becomes a new "plumo.display.BitmapData" object (constructed
// one by one) whose pixels are bitmap: the object takes over the caller's
// reference, and whatever native data its constructor made is released
// through its own callback. With no object made, out is undefined and the
// reference is released here, so the caller never keeps it.
ScriptAtom& makeBitmapDataObject(ScriptAtom& out, ClassicNativeCall* call, render::BitmapDataCore* bitmap);

// Constructs the class under the dotted path with the arguments; out
// (owned) gets the constructed value, or stays as it was when the path
// names no object.
void constructClassAtPathWithValues(ClassicNatives& natives, player::ScriptThread* timeline,
                                    const char* classPath, const ScriptAtom* args, int32_t argc,
                                    ScriptAtom& out);
// As above with numbers (at most eight).
void constructClassAtPath(ClassicNatives& natives, player::ScriptThread* timeline, const char* classPath,
                          const double* args, int32_t argc, ScriptAtom& out);

// Multipliers × 256 and offsets, each truncated (saturating) into the low
// 16 bits of its field; the flags recomputed.
player::ColorTransform* colorTransformFromDoubles(player::ColorTransform* target,
                                                  const ColorTransformDoubles& source);

// null/undefined: 1; numbers: codes 1-15 of the low 8 bits; strings: the
// exact name; anything else false. out is written only on true.
bool parseBlendMode(ClassicNatives& natives, const ScriptAtom& value, uint8_t* out);

// out (owned) becomes a new Array of the floats as numbers.
ScriptAtom& makeNumberArray(ScriptAtom& out, ClassicNatives& natives, const float* values, int32_t count);

}  // namespace classic
