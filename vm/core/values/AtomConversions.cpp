// Atom conversions and the core's atom makers.
#include "vm/core/values/AtomConversions.h"

#include <cmath>
#include <cstring>

#include "base/NumberFormatting.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/BuiltinType.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

// Turns native numbers into atoms and atoms into strings, numbers, booleans and 32-bit integers.
// Small whole numbers become integer atoms and other numbers go into a collected double cell.
// String and number conversions loop: an object is replaced by its default value, which may run
// script, and the result is dispatched again by tag. The integer conversions go through
// atomToNumber unless the payload is already an integer or boolean, and then wrap modulo 2^32.
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo32 = 4294967296.0;

String* stringOf(Atom atom) { return static_cast<String*>(atomPtr(atom)); }
Namespace* namespaceOf(Atom atom) { return static_cast<Namespace*>(atomPtr(atom)); }

}  // namespace

double undefinedNaN() {
  // The exact bit pattern is copied in, because arithmetic or a library NaN need not give this
  // payload.
  constexpr uint64_t kBits = 0x7fffffffe0000000ull;
  double value;
  std::memcpy(&value, &kBits, sizeof value);
  return value;
}

char* formatDecimal(int64_t value, char* end) {
  // Negating in unsigned arithmetic keeps even INT64_MIN free of signed overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char* p = end;
  // The body runs before the test, so 0 still yields one digit. For -45 it writes 5, then 4, then
  // the sign in front; no terminator is added.
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) *--p = '-';
  return p;
}

// ---- making atoms ----

Atom AvmCore::allocDouble(double value) {
  void* cell = m_gc->alloc(sizeof(double), 0);
  std::memcpy(cell, &value, sizeof value);
  // The tag goes into the low three bits, which the cell's 8-byte alignment leaves zero.
  return reinterpret_cast<Atom>(cell) | kDoubleType;
}

Atom AvmCore::intToAtom(int32_t value) {
  // 268435455 still fits an integer atom; 268435456 is boxed, and a double holds every int32
  // exactly.
  return fitsIntAtom(value) ? makeIntAtom(value) : allocDouble(value);
}

Atom AvmCore::uintToAtom(uint32_t value) {
  return value <= uint32_t(kIntAtomMax) ? makeIntAtom(static_cast<int32_t>(value)) : allocDouble(value);
}

Atom AvmCore::doubleToAtom(double value) {
  // The range test rejects NaN, so the cast below is always defined.
  if (value >= kIntAtomMin && value <= kIntAtomMax) {
    const auto i = static_cast<int32_t>(value);
    // 2.5 truncates to 2, differs and is boxed. Negative zero equals 0, so only the sign bit test
    // keeps it from losing its sign in an integer atom.
    if (i == value && !(i == 0 && std::signbit(value))) return makeIntAtom(i);
  }
  return allocDouble(value);
}

String* AvmCore::intToString(int32_t value) {
  char digits[12];
  char* first = formatDecimal(value, digits + sizeof digits);
  return newConstantString(this, {first, size_t(digits + sizeof digits - first)});
}

// ---- conversions ----

String* atomToString(AvmCore* core, Atom atom) {
  for (;;) {
    // Must precede the switch: a null still carries an object, string or namespace tag, and those
    // cases dereference the pointer.
    if (atomIsNull(atom)) return core->nullString();
    switch (atomKind(atom)) {
      case kObjectType:
        atom = atomObject(atom)->defaultValueViaToString();
        continue;
      case kStringType:
        return stringOf(atom);
      case kNamespaceType:
        return namespaceOf(atom)->uri();
      case kSpecialType:
        return core->undefinedString();
      case kBooleanType:
        // The payload is the index: false (5) gives 0 and true (13) gives 1.
        return core->booleanString(static_cast<uint32_t>(atom >> 3));
      case kIntegerType:
        return core->intToString(atomIntValue(atom));
      default: {
        base::NumberText text;
        base::doubleToString(atomDoubleValue(atom), base::DTOSTR_SHORTEST, 15, text);
        return newConstantString(core, text.view());
      }
    }
  }
}

double atomToNumber(Atom atom) {
  for (;;) {
    if (atomIsInteger(atom)) return atomIntValue(atom);
    if (atomIsNull(atom)) return 0;
    switch (atomKind(atom)) {
      case kObjectType:
        atom = atomObject(atom)->defaultValueViaValueOf();
        continue;
      case kStringType:
        return stringOf(atom)->toNumber();
      case kNamespaceType:
        atom = namespaceOf(atom)->uri()->asAtom();
        continue;
      case kSpecialType:
        return undefinedNaN();
      case kBooleanType:
        return atom == kTrueAtom ? 1 : 0;
      default:
        return atomDoubleValue(atom);
    }
  }
}

Atom numericAtom(AvmCore* core, Atom atom) {
  if (atomIsNull(atom)) return makeIntAtom(0);
  switch (atomKind(atom)) {
    case kSpecialType:
      return core->nanAtom();
    case kBooleanType:
      return makeIntAtom(atom == kTrueAtom ? 1 : 0);
    case kIntegerType:
    case kDoubleType:
      // Numbers pass through unchanged, so a boxed 3.0 stays a double atom.
      return atom;
    default:
      return core->doubleToAtom(atomToNumber(atom));
  }
}

bool atomToBoolean(Atom atom) {
  // Catches every null and undefined (4) in one test; false is 5 and is left to the switch.
  if (atom < 5) return false;
  switch (atomKind(atom)) {
    case kObjectType:
    case kNamespaceType:
      return true;
    case kStringType:
      return stringOf(atom)->length() > 0;
    case kBooleanType:
      return atom == kTrueAtom;
    case kIntegerType:
      return atomIntValue(atom) != 0;
    default: {
      const double d = atomDoubleValue(atom);
      return !(std::isnan(d) || d == 0);
    }
  }
}

Atom atomToBooleanAtom(Atom atom) { return booleanAtom(atomToBoolean(atom)); }

int32_t saturatingDoubleToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -kTwo31) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t atomToInt32(Atom atom) {
  if (atomIsInteger(atom) || atomIsBoolean(atom)) return atomIntValue(atom);
  const double d = atomToNumber(atom);
  const int32_t truncated = saturatingDoubleToInt32(d);
  // A bound may be a real value or a saturated one, so the full conversion decides from the same
  // double, without converting the atom twice. 4294967301 saturates to INT32_MAX here and then
  // wraps to 5.
  if (truncated == INT32_MAX || truncated == INT32_MIN) return doubleToInt32(d);
  return truncated;
}

uint32_t atomToUint32(Atom atom) { return static_cast<uint32_t>(atomToInt32(atom)); }

int32_t doubleToInt32(double value) {
  if (!std::isfinite(value) || value == 0) return 0;
  // Flooring the magnitude truncates toward zero for both signs.
  double magnitude = std::floor(std::fabs(value));
  if (magnitude > 4294967295.0) magnitude = std::fmod(magnitude, kTwo32);
  if (magnitude < kTwo31) {
    const auto r = static_cast<int32_t>(magnitude);
    return value < 0 ? -r : r;
  }
  // magnitude is in [2^31, 2^32): k fits, and the rest wraps in 32 bits.
  const auto k = static_cast<uint32_t>(magnitude - kTwo31);
  // For 3000000000, k is 852516352 and the result is -1294967296; for -3000000000 it is
  // 1294967296.
  const uint32_t bits = value < 0 ? (0u - k) + 0x80000000u : k + 0x80000000u;
  return static_cast<int32_t>(bits);
}

uint32_t doubleToUint32(double value) { return static_cast<uint32_t>(doubleToInt32(value)); }

// ---- builtin type tests ----

bool atomIsBuiltinType(Atom atom, uint32_t code) {
  return atomIsObject(atom) && atomObject(atom)->builtinType() == code;
}

bool atomIsBuiltinTypeMask(Atom atom, uint32_t mask) {
  if (!atomIsObject(atom)) return false;
  const uint32_t code = atomObject(atom)->builtinType();
  // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
  return code < 32 && ((mask >> code) & 1);
}

ScriptObject* atomAsQName(Atom atom) {
  return atomIsBuiltinType(atom, kBuiltinQName) ? atomObject(atom) : nullptr;
}

}  // namespace velmora
