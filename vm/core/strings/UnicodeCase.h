// Case mapping of single UTF-16 code units: the machine's own fixed table of
// simple mappings (a byte table below 255, arithmetic block rules, pairs that
// alternate between cases, then sorted pair lists). It never follows newer
// Unicode data, so a unit that none of the rules covers maps to itself.
// Plain functions over units, so that any text code (strings of the virtual
// machine, the classic player's strings) maps case the same way.
//
// Invariant: the mapping of a unit depends on the unit alone.
#pragma once

#include <cstdint>

namespace velmora {

char16_t unicodeToUpper(char16_t unit);
char16_t unicodeToLower(char16_t unit);

// Maps count units from `from` into `to` (which may be `from`); returns
// whether any unit changed.
bool caseMapUnits(const char16_t* from, char16_t* to, int32_t count, bool upper);

}  // namespace velmora
