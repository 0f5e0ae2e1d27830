// The justification policies: the space justifier for scripts that justify
// at spaces (with French and Thai/Lao tailoring chosen by the locale's
// language) and the East Asian justifier with its punctuation and class
// tables and the pair table of gap rules. Both fill a Justifier record that
// the analysis and the line composer read.
//
// Invariant: a record is allocated only by its constructor, from the memory
// services it keeps, and freed through them; the setters never allocate.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/engine/layout/Justifier.h"

namespace cts {

struct LineState;

// The justifiers of a locale identifier ("fr", "th-TH", ...); null and kind 1
// (component 0x37 or 0x38) in status when the allocation fails.
Justifier* newSpaceJustifier(MemoryServices& services, Status& status, std::string_view locale);
Justifier* newEastAsianJustifier(MemoryServices& services, Status& status, std::string_view locale);
// Frees a record made by a constructor; null is ignored.
void freeJustifier(Justifier* justifier);

void setJustificationMode(Justifier& justifier, uint32_t mode);
void setStyle(Justifier& justifier, uint8_t style);
// Index 0 is the rule of class 6, 1 of class 5 (buckets 0), 2 of class 7
// (buckets 1).
void setSpaceRule(Justifier& justifier, uint32_t index, int32_t minimum, int32_t optimum, int32_t maximum);
// Between letters, bucket 2 on both sides.
void setLetterSpacing(Justifier& justifier, int32_t minimum, int32_t optimum, int32_t maximum);

// How hard state must be stretched or squeezed to reach width, 11 fraction
// bits: 2048 for each of the buckets 0, 2, 4, 6 and 8 used up, the used part
// of the bucket that ends the walk; kUnattainableStretch or
// kUnattainableSqueeze when those five buckets do not suffice.
inline constexpr int32_t kUnattainableStretch = 0x7FFFF7FF;
inline constexpr int32_t kUnattainableSqueeze = 0x7FFFFFFF;
int32_t adjustmentCost(const LineState& state, int32_t width);

// The East Asian tables: the punctuation class (0 opening, 1 middle, 2
// closing, 3 none) and the justification class of a code point.
uint32_t eastAsianPunctuationClass(uint32_t codePoint, bool sideways);
uint32_t eastAsianClass(uint32_t codePoint, bool sideways);

}  // namespace cts
