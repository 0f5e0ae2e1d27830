// The drawing methods of a classic movie clip (id 901): pen moves, lines
// and curves, solid, bitmap and gradient fills, line styles, end fill and
// clear, each appended as one command to the drawing command list
// (player/display/GraphicsCommandList.h) of the display node the receiver
// clip plays on, and the clip's scale-9 grid read and written.
//
// Invariants: a receiver that is not a clip with a display node changes
// nothing; every drawing index but 0, 12 and 13 gives the node its command
// list first; arguments are converted before the list is looked up again
// for the append (a conversion runs script, which may clear or replace the
// drawing); no conversion has undefined behaviour (pixels become twips by
// saturating truncation, NaN 0).
#pragma once

#include <cstdint>

#include "classic/natives/ClassicNatives.h"
#include "render/geometry/Geometry.h"

namespace classic {

// The handler of class id 901.
void classicDrawingNative(ClassicNativeCall* call);

// The gradient matrix of a gradient fill's matrix argument (an object): a
// matrix object ("a" to "ty"), a box ("matrixType" "box", "x", "y", "w",
// "h", "r") or nine coefficients ("a", "b", "d", "e", "g", "h"), in the
// float form when version8 holds, else 16.16; false when the object is
// none of them (out is then unspecified). identity is the player's
// identity, the start of every form.
bool gradientMatrixFromObject(ClassicNatives& natives, ScriptObject* object, bool version8,
                              const player::MATRIX& identity, player::MATRIX* out);

}  // namespace classic
