// Script arguments that become display state: a script matrix read as a
// display matrix at a scale (the drawing API's gradient fills), and a
// rectangle argument that becomes a display object's scale-9 grid.
//
// Invariant: bad arguments (not an object, missing or non-finite fields)
// give false or an empty grid, never a crash or a partial matrix.
#pragma once

#include "classic/natives/ClassicNatives.h"
#include "render/geometry/Geometry.h"

namespace player {
class SObject;
}

namespace classic {

// False when the value is not a matrix object (one of a, b, c, d, tx, ty
// missing); else out holds a, b, c and d times scale / 20 and the
// translations (in twips) times scale / 20 truncated, saturating, NaN 0.
bool scaledMatrixFromScript(ClassicNatives& natives, const ScriptAtom& value, player::MATRIX* out,
                            double scale);

// The call's one object argument, read as a rectangle in pixels, becomes
// the object's scale-9 grid in twips (empty for any other arguments or an
// unreadable rectangle); the result is whether a layout can be made for
// the object under an identity parent. The object is invalidated, and from
// movie version 9 marked as no longer controlled by its timeline.
void setScale9GridFromScript(player::SObject* object, ClassicNativeCall* call);

}  // namespace classic
