// Conversions between the script geometry values (Point, Rectangle, Matrix,
// ColorTransform) and the core's integer records SPOINT, SRECT, MATRIX and
// ColorTransform. This is where units change (pixels to twips, fractions to
// 8.8 fixed point) and where rounding happens, one helper per rounding rule.
// The script values are read in place: their Number slots at the generated
// slot offsets from the start of their class's new slots.
//
// Invariant: every Number-to-integer step goes through the machine's
// ToInt32 (NaN gives 0, out-of-range values wrap), never a C++ cast; a value
// is recognised by class id (geometryValue) before it is converted.
#pragma once

#include <cstdint>

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"
#include "vm/core/values/Atom.h"

namespace velmora {

class PlayerToplevel;
class ScriptObject;

// ---- the rounding rules ----
// Pixels to twips: times 20, truncated toward zero.
int32_t truncateToTwips(double pixels);
// Truncated toward zero.
int32_t truncateToInteger(double value);
// The nearest integer, ties to even.
int32_t roundHalfToEven(double value);
// A fraction to 8.8 fixed point: times 256, truncated toward zero to 16 bits.
int16_t truncateToFixed8(double fraction);
// Truncated toward zero to 16 bits.
int16_t truncateToInt16(double value);

// The value as an instance of the geometry class (Point, Rectangle, Matrix
// or ColorTransform by class id, subclasses included), or null.
ScriptObject* geometryValue(PlayerToplevel* toplevel, Atom value, uint32_t classId);

// ---- script values to core records ----
// xmin = round(x), xmax = round(x + width), ymin = round(y), ymax =
// round(y + height), ties to even, sums in double precision; not
// normalised (a negative width gives xmax below xmin).
player::SRECT rectangleToPixelRect(PlayerToplevel* toplevel, ScriptObject* rectangle);
// The same edges in twips: each edge times 20, then rounded ties to even.
player::SRECT rectangleToTwipsRect(PlayerToplevel* toplevel, ScriptObject* rectangle);
// The same edges truncated toward zero (each sum formed in double
// precision first).
player::SRECT rectangleToTruncatedPixelRect(PlayerToplevel* toplevel, ScriptObject* rectangle);
// x and y truncated toward zero.
player::SPOINT pointToPixels(PlayerToplevel* toplevel, ScriptObject* point);
// a to d as they are (16.16 or float as the player's form says), tx and ty
// in twips (times 20, truncated). Gradients use the same form.
player::MATRIX matrixToDisplayMatrix(PlayerToplevel* toplevel, ScriptObject* matrix,
                                     const player::PlayerVersion* player);
// Bitmap and shader fills: all six values times 20 (tx and ty truncated).
player::MATRIX matrixToBitmapMatrix(PlayerToplevel* toplevel, ScriptObject* matrix,
                                    const player::PlayerVersion* player);
// Multipliers to 8.8, offsets truncated, 16 bits each; flags recomputed.
player::ColorTransform colorTransformToRecord(PlayerToplevel* toplevel, ScriptObject* colorTransform);

// The conversions back to script values are PlayerToplevel::newRectangle,
// newMatrix and newColorTransform.

}  // namespace velmora
