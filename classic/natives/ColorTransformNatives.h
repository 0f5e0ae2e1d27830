// The classic colour transform (id 1105): an object of kind 37 owns one
// ColorTransformDoubles block (systemNew, freed by freeNativeData) with
// its eight channel values; index 0 constructs, 1 is concat, 101 to 116
// read and write the channels, 117 and 118 the combined offset colour.
// readColorTransformObject is the one reader of such objects that the
// Transform and bitmap-data natives share.
//
// Invariant: only objects of kind 37 are read as colour transforms; values
// are stored as the doubles given, never clamped or rounded.
#pragma once

#include <cstdint>

#include "classic/natives/ClassicGeometry.h"

namespace classic {

inline constexpr uint8_t kColorTransformObjectKind = 37;

// Multipliers 1.0, offsets 0.0.
void colorTransformDoublesSetIdentity(ColorTransformDoubles* values);

// The eight values of a colour-transform object (kind 37, also through a
// text-field-bound variable) into out; false, out untouched, for anything
// else.
bool readColorTransformObject(ClassicNatives& natives, const ScriptAtom& value, ColorTransformDoubles* out);

void colorTransformNatives(ClassicNativeCall* call);  // id 1105

}  // namespace classic
