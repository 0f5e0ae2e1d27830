// The classic StyleSheet natives (classic native id 113): the constructor
// (kind 23), the restyle of every field that uses the sheet (100), and the
// readers of content text into classic values: CSS into plain objects of
// camel-case properties (101), a font-family list into the player's names
// (102) and a "#RRGGBB" colour (103), over the shared CSS reader.
//
// Invariant: malformed text answers null, never a partial object; every
// reader stops at the end of its text.
#pragma once

#include <cstdint>

namespace classic {
struct ClassicNativeCall;
}

namespace text {

class ClassicTextSide;

inline constexpr int32_t kClassicStyleSheetNative = 113;

void classicStyleSheetNative(classic::ClassicNativeCall& call, ClassicTextSide& side);

}  // namespace text
