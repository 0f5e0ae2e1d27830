// ScriptObject, as far as the atom conversions need it: the two conversions
// to a primitive value and the builtin type code of the object's class.
// The object model (traits, vtables, properties) grows this class; until
// then these three operations are its whole interface.
//
// Invariant: an object atom (tag 1) points to a ScriptObject.
#pragma once

#include <cstdint>

#include "vm/core/Atom.h"
#include "vm/core/BuiltinType.h"
#include "vm/core/VelmoraScriptableObject.h"

namespace velmora {

class ScriptObject : public VelmoraScriptableObject {
 public:
  Atom asAtom() const override { return reinterpret_cast<Atom>(this) | kObjectType; }

  // valueOf first, then toString; the first result that is not an object.
  // May run script and throw (TypeError 1050 when neither gives one).
  virtual Atom defaultValueViaValueOf() = 0;
  // toString first, then valueOf; the accepted result as a string atom.
  virtual Atom defaultValueViaToString() = 0;
  // The builtin type code of the class traits (kBuiltinAny without traits).
  virtual uint32_t builtinType() const = 0;
};

}  // namespace velmora
