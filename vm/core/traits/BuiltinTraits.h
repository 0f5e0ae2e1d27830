// BuiltinTraits: the core's record of the builtin types, filled from the
// first byte-code block (the builtin library) while it is parsed: the
// instance side of each builtin type by its code, the class sides that the
// machine asks for by name, and the two empty scope type chains that serve
// Object's and Class's declarations.
//
// Invariant: traits[code]->builtinType == code for every entry set; entry
// kBuiltinAny stays null (`*` has no traits) and so does kBuiltinOther.
#pragma once

#include "vm/core/values/BuiltinType.h"

namespace velmora {

class AvmCore;
class PoolObject;
class ScopeTypeChain;
class Traits;

struct BuiltinTraits {
  // Instance sides, by builtin type code.
  Traits* traits[kBuiltinOther + 1] = {};
  // Class sides.
  Traits* mathClass = nullptr;
  Traits* intClass = nullptr;
  Traits* uintClass = nullptr;
  Traits* numberClass = nullptr;
  Traits* stringClass = nullptr;
  Traits* booleanClass = nullptr;
  Traits* vectorClass = nullptr;  // null when the block has no Vector$
  // Empty chains (size 0) serving Object and Class.
  ScopeTypeChain* emptyObjectScope = nullptr;
  ScopeTypeChain* emptyClassScope = nullptr;

  // After the builtin pool's instance sides: null and void, every named
  // builtin instance type with its code and flag adjustments, the
  // specialised vector names and the empty scope type chains. classSide:
  // after its class sides, the class sides above.
  static void bind(AvmCore* core, PoolObject* pool, bool classSide);
  // The name under which the builtin block defines a builtin type whose
  // traits bind renames (the specialised vectors: "Vector$int" shows as
  // "Vector.<int>"); null for every other type.
  static const char* definedNameOf(BuiltinType code);
};

}  // namespace velmora
