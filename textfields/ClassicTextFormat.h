// The classic TextFormat object (classic native id 110): a classic object
// of kind 18 whose native data is a TextFormatRecord. One handler serves
// its constructor, a getter and a setter for each property (getter 2i + 1,
// setter 2i + 2 of the property's place in the list) and the text extent
// (index 43).
//
// Invariant: the handler raises nothing; a receiver that is not a
// TextFormat with a record, an unlisted index or a missing argument leaves
// the call's result undefined and the record as it was.
#pragma once

#include <cstdint>

#include "classic/values/ScriptAtom.h"

namespace classic {
class ScriptObject;
struct ClassicNativeCall;
}  // namespace classic

namespace text {

class ClassicTextSide;

inline constexpr int32_t kClassicTextFormatNative = 110;
inline constexpr uint8_t kClassicTextFormatKind = 18;
inline constexpr int32_t kTextExtentMethod = 43;

// Makes the object a TextFormat object: kind 18, the accessors of the
// version (above 7 with kerning and letterSpacing; no side: without them),
// added once per object, and the "getTextExtent" function.
void initClassicTextFormatObject(classic::ScriptObject* object, ClassicTextSide* side);

// The value is undefined or null: the classic natives' missing argument.
inline bool isUndefinedOrNull(const classic::ScriptAtom& value) {
  return value.kind() == classic::kAtomUndefined || value.kind() == classic::kAtomNull;
}

void classicTextFormatNative(classic::ClassicNativeCall& call, ClassicTextSide& side);

}  // namespace text
