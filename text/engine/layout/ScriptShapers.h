// The script shapers of shapeParagraph: each is a pre-pass over a run's
// characters (before mapping) and a shaping pass over a sub-run of glyphs
// of one font and formatting (features, metrics), both answering the new end
// of their range.
#pragma once

#include <cstdint>

#include "text/engine/layout/RunBuffer.h"

namespace cts {

struct ScriptShaper {
  int64_t (*prePass)(RunBuffer& buffer, int64_t begin, int64_t end);
  int64_t (*shapingPass)(RunBuffer& buffer, int64_t begin, int64_t end, int32_t deviceResolution);
};

// The shaper of a script code; scripts without one of their own (and codes
// past the character data's scripts) get the default shaper.
const ScriptShaper& shaperOf(uint32_t scriptCode);

// The syllable category byte of a code point (bits 0-2 type, 3 split vowel,
// 4-5 position, 6-7 consonant form), 0 for code points outside the tables.
uint32_t indicCategory(uint32_t codePoint);

}  // namespace cts
