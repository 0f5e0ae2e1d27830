// The ECMAScript conversions of atoms (ToString, ToNumber, ToBoolean,
// ToInt32, ToUint32), the numeric normalisation of an atom and the builtin
// type tests. Making atoms from native values is AvmCore's (it allocates).
//
// Invariant: every double-to-integer conversion here is written out (NaN,
// infinities and out-of-range values never reach a C++ cast), so results
// are defined and the same on every host.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"

namespace velmora {

class AvmCore;
class ScriptObject;
class String;

// The NaN of undefined-to-number conversions: high word 0x7fffffff, low
// word 0xe0000000.
double undefinedNaN();

// ToString. Objects convert through their toString-first primitive.
String* atomToString(AvmCore* core, Atom atom);
// ToNumber. Objects convert through their valueOf-first primitive.
double atomToNumber(Atom atom);
// ToNumber as an atom: an integer atom when exact, else a boxed double.
Atom numericAtom(AvmCore* core, Atom atom);
bool atomToBoolean(Atom atom);
Atom atomToBooleanAtom(Atom atom);
// ToInt32: the truncating fast path, exact for saturated results.
int32_t atomToInt32(Atom atom);
uint32_t atomToUint32(Atom atom);
// ECMAScript ToInt32 / ToUint32 of a double.
int32_t doubleToInt32(double value);
uint32_t doubleToUint32(double value);
// Truncation toward zero that saturates at the int32 bounds; NaN gives 0.
int32_t saturatingDoubleToInt32(double value);

// The builtin type tests: false for anything but a non-null object atom.
bool atomIsBuiltinType(Atom atom, uint32_t code);
// Bit (code) of the mask; codes of 32 and above never match.
bool atomIsBuiltinTypeMask(Atom atom, uint32_t mask);
// The object when it is a QName, else null.
ScriptObject* atomAsQName(Atom atom);

// Decimal digits of a value in the int32 or uint32 range, written backwards
// from end; returns the first character. At most 11 characters.
char* formatDecimal(int64_t value, char* end);

}  // namespace velmora
