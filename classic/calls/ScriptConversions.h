// ScriptConversions: the player's conversions of classic values to text,
// name atoms, 16-bit strings, numbers, booleans, primitives and objects,
// and the geometry records read from plain objects. The rules follow the
// running code: the current action context's version-4 semantics and movie
// version, the active movie's version-7 rules and the effective version.
//
// Invariant: conversions never fail; a missing method, a failed parse or an
// unknown kind gives the plain default (empty text, the default number,
// false). The result of a "toString" or "valueOf" call is always popped
// from the classic stack, so the stack is as it was when a conversion ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "classic/calls/ClassicCallSeams.h"
#include "classic/values/ScriptAtom.h"
#include "gc/roots/GCRoot.h"
#include "render/geometry/Geometry.h"

namespace player {
class PlumoString;
}

namespace classic {

class ClassicPlayerNames;
class ScriptObject;
class StringRep16;

// Classic object kinds the conversions test.
inline constexpr uint8_t kStringObjectKind = 6;
inline constexpr uint8_t kDateObjectKind = 8;

class ScriptConversions {
 public:
  ScriptConversions(ClassicPlayerNames& names, const ClassicCallSeams& seams);
  virtual ~ScriptConversions() = default;
  ScriptConversions(const ScriptConversions&) = delete;
  ScriptConversions& operator=(const ScriptConversions&) = delete;

  // New text (systemNew) in the string's own code page when flagged, else
  // UTF-8; null for empty text.
  char* atomToNewText(const ScriptAtom& value);
  // An interned or string atom of the value (not counted: name atoms).
  void atomToStringAtom(ScriptAtom& out, const ScriptAtom& value);
  // A string of the value; the player's empty string when it has no text.
  StringRep16* atomToWideString(const ScriptAtom& value);
  // The text of atomToNewText; out is left as it is when there is none.
  void atomToPlumoString(const ScriptAtom& value, player::PlumoString& out);
  // noOldDefaults keeps NaN for undefined and null and in version-4 code.
  double atomToNumber(const ScriptAtom& value, bool noOldDefaults = false);
  // ToInt32 of atomToNumber (the virtual machine's conversion).
  int32_t atomToInt32(const ScriptAtom& value);
  bool atomToBoolean(const ScriptAtom& value);
  // For an object, its "toString" (hint 2) or "valueOf" (hint 1; hint 0:
  // "toString" for Dates) into out (owned); false when that is still an
  // object. Any other value is copied with true.
  bool toPrimitive(const ScriptAtom& value, ScriptAtom& out, int32_t hint);
  // A Number, String or Boolean object of a primitive into out (owned),
  // true; objects and handles copied with true; undefined and null copied
  // with false; other kinds false.
  bool wrapPrimitive(const ScriptAtom& value, ScriptAtom& out);
  // The classic object of a value: an object, a timeline's object, a
  // wrapped primitive; null otherwise. A wrapper is held by nothing: the
  // caller counts it when it keeps it.
  ScriptObject* toObject(const ScriptAtom& value);
  // The geometry of a plain object's "x", "y", "width", "height" (rect),
  // "x", "y" (point), "a"-"d", "tx", "ty" (matrix, translations in twips);
  // true only when every property was present.
  bool readRect(const ScriptAtom& value, player::SRECT* out);
  bool readPoint(const ScriptAtom& value, player::SPOINT* out);
  bool readMatrix(const ScriptAtom& value, player::MATRIX* out);

  ClassicPlayerNames& names() { return m_names; }
  ClassicPlayerServices& services();
  // The interned name of C text as the active movie reads it.
  ScriptAtom nameAtom(const char* text);

 protected:
  // The calls the conversions make: the object's method of that name with
  // no arguments, its result into out (owned); the global class of that
  // name as a constructor of one argument, the new object into out.
  virtual void callMethodForValue(ScriptObject* object, const char* name, ScriptAtom& out) = 0;
  virtual void constructGlobal(const char* className, const ScriptAtom& argument, ScriptAtom& out) = 0;

  // Version rules of the running code.
  bool version4Code();
  bool version7Rules();
  bool oldContextVersion();  // a current context of a movie below version 6
  // The named property's number; false when the object has no such variable.
  bool readNumber(ScriptObject* object, const char* name, double* out);

  ClassicPlayerNames& m_names;
  ClassicRunState& m_state;
  ClassicVariableLookup& m_lookup;
  ClassicGlobals& m_globals;
  ClassicNativeClasses& m_nativeClasses;
  ClassicTimelines& m_timelines;
  ClassicStageBinding& m_stage;

 private:
  double stringToNumber(const char* text, double fallback, bool lenient);

  ClassicRunState m_nullState;
  ClassicVariableLookup m_nullLookup;
  ClassicGlobals m_nullGlobals;
  ClassicNativeClasses m_nullNativeClasses;
  ClassicTimelines m_nullTimelines;
  ClassicStageBinding m_nullStage;
};

// An owned atom, released when the scope ends.
struct HeldAtom {
  ScriptAtom atom;
  HeldAtom() = default;
  HeldAtom(const HeldAtom&) = delete;
  HeldAtom& operator=(const HeldAtom&) = delete;
  ~HeldAtom() { ScriptAtom::setUndefined(atom); }
};

// Owned atoms, released when the scope ends, that the collector scans as a
// root: values held across allocations (which may collect) belong here or
// in an array of HeldAtom on the native stack, never in a plain heap array, which no
// scan reaches.
class HeldAtomArray {
 public:
  HeldAtomArray(gc::GC* gc, size_t count)
      : m_atoms(count), m_root(gc, m_atoms.data(), count * sizeof(ScriptAtom)) {}
  ~HeldAtomArray() {
    for (ScriptAtom& atom : m_atoms) ScriptAtom::setUndefined(atom);
  }
  HeldAtomArray(const HeldAtomArray&) = delete;
  HeldAtomArray& operator=(const HeldAtomArray&) = delete;

  ScriptAtom& operator[](size_t i) { return m_atoms[i]; }
  size_t size() const { return m_atoms.size(); }
  std::span<const ScriptAtom> atoms(size_t from = 0) const {
    return std::span<const ScriptAtom>(m_atoms).subspan(std::min(from, m_atoms.size()));
  }

 private:
  std::vector<ScriptAtom> m_atoms;
  gc::GCRoot m_root;
};

inline bool isStringKind(const ScriptAtom& atom) {
  const uintptr_t kind = atom.kind();
  return kind == kAtomString || kind == kAtomName;
}

// The object a value names: an object atom's object, a handle's timeline
// object (null once gone); null for every other kind.
ScriptObject* objectOfAtom(const ScriptAtom& value);

}  // namespace classic
