// Level names: "_plumo" or "_level" followed by a level number, as classic
// target paths and variable names use them ("_level0", "_level2/clip").
//
// Invariant: the answer is a level number or a negative value; a name that
// is no level name gives -1, and a name with a minus sign may read as a
// negative number, which callers treat as no level either.
#pragma once

#include <cstdint>

namespace player {

// The prefix "_plumo", else "_level", at the start of the name (exactly when
// caseSensitive, else ignoring ASCII case); none gives -1. Then an optional
// "-" and the decimal digits up to the first other character (no digit: 0).
// Not lenient, the rest must be an optional "-" and digits with at most one
// "." up to its end, or up to a "/" that ends it; anything else gives -1.
int32_t parseLevelNumber(const char16_t* name, bool caseSensitive, bool lenient);
// The same over 8-bit text (a request's target text).
int32_t parseLevelNumber(const char* name, bool caseSensitive, bool lenient);

}  // namespace player
