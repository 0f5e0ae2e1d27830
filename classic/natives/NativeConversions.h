// The argument conversions of the classic natives, one helper per rule:
// saturating truncation (signed and unsigned), the modular 32-bit integer
// of player/core's scriptNumberToInt32, pixels to twips and the low 16
// bits, and the number, integer and boolean readings of a native's
// argument.
//
// Invariant: every conversion answers a plain value for every input (NaN,
// infinities, any kind of atom).
#pragma once

#include <cstdint>

#include "classic/calls/ScriptConversions.h"
#include "classic/values/ScriptAtom.h"
#include "gc/alloc/SystemMemory.h"

namespace classic {

// Truncation toward zero saturating at the int32 bounds; NaN gives 0.
int32_t truncateSaturated(double value);
// Truncation toward zero saturating at 0 and 4294967295; NaN gives 0.
uint32_t truncateSaturatedUnsigned(double value);
// Pixels to twips: the saturated truncation of value × 20.
int32_t pixelsToTwips(double value);
// The low 16 bits as a signed 16-bit value.
inline int16_t low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// An integer atom's value, a boxed double's double, else atomToNumber.
double nativeNumber(ScriptConversions& conversions, const ScriptAtom& value);
// An integer atom's value, else the modular 32-bit integer of the number.
int32_t nativeInteger(ScriptConversions& conversions, const ScriptAtom& value);
// New text of a value (systemNew), freed when the scope ends.
struct NativeText {
  explicit NativeText(char* t) : text(t) {}
  ~NativeText() { gc::freeIfNotNull(text); }
  NativeText(const NativeText&) = delete;
  NativeText& operator=(const NativeText&) = delete;
  char* text;
};

inline int32_t clampInteger(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

}  // namespace classic
