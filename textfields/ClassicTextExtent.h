// The text extent of a classic TextFormat ("getTextExtent", method 43 of
// native 110): how large a text would be in the format, measured in a
// temporary field "tempMetrics" placed on the calling timeline (version 7
// and above) or in the detached measuring field of the movie (6 and
// below).
//
// Invariant: the temporary field never outlives the call: a scope removes
// it on every exit, an unwinding one included.
#pragma once

#include <cstdint>

namespace classic {
struct ClassicNativeCall;
}
namespace player {
struct MATRIX;
}

namespace text {

class ClassicTextSide;
class TextFormatRecord;

// The depth of the temporary field on the calling timeline.
inline constexpr int32_t kTextExtentDepth = 0x7EFFFFF0;

// Answers a new object with "width" and "height" and, from version 7,
// "textFieldWidth", "textFieldHeight", "ascent" and "descent"; nothing
// when the text is missing, undefined or null.
void classicTextExtent(classic::ClassicNativeCall& call, const TextFormatRecord& record,
                       ClassicTextSide& side);

// The pixel length of the horizontal extent (twips, 0) after the matrix
// (null: none) without its translation: in integers for version 7 and
// below, in doubles above.
double twipsToPixelsThroughMatrix(int32_t version, const player::MATRIX* matrix, int32_t twips);

}  // namespace text
