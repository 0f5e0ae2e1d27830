// What the compiled methods of the builtin block share: names of the block
// by their generated index (mn::), the lookups a compiler makes for an
// unqualified name (on the scope chain, or the defining script's global),
// direct calls of the block's own methods by number, the three phases of a
// class's static initializer (constants, prototype functions, hiding) and
// raising an error by number through Error.throwError.
//
// Invariant: every helper runs inside the calling method's frame record
// (AOT_METHOD_FRAME* is the caller's first statement) and leaves nothing
// linked when it throws; a helper that takes a local scope stack takes it
// outermost first, exactly as the caller pushed it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "library/builtin/builtinAbc.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/convention/AotTypeSignature.h"
#include "vm/core/values/Atom.h"
#include "vm/core/names/Multiname.h"

namespace velmora {
class ArrayObject;
class FunctionObject;
}  // namespace velmora

namespace velmora::abc::builtin {

// The signature word of the value codes (receiver first), for the call,
// construct and call-static helpers.
template <AotTypeCode... Codes>
inline constexpr AotTypeSignature kSignature = [] {
  static_assert(sizeof...(Codes) >= 1 && sizeof...(Codes) <= kAotSignatureWordCodes);
  AotTypeSignature word = 0;
  int shift = 28;
  ((word |= AotTypeSignature(Codes) << shift, shift -= 4), ...);
  return word;
}();

// ---- names ----

// The block's multiname of the generated index, parsed once per pool.
Multiname blockName(MethodEnv* env, uint32_t name);
// The local name of that multiname as a string atom ("toString" for
// mn::toString): the value a body passes where the source had the name as
// text.
Atom blockNameText(MethodEnv* env, uint32_t name);
// The block's string of the generated index (str::) as a String.
String* blockString(MethodEnv* env, uint32_t index);

// ---- lookups ----

// findpropstrict: the object on which name is found, searching the local
// scope stack innermost first, then the method's scope chain; ReferenceError
// 1065 when nothing has it.
Atom findStrict(MethodEnv* env, uint32_t name, std::span<const Atom> scopes = {});
// finddef: the global object of the script that defines name, its
// initializer run first when it has not run.
Atom findDefinition(MethodEnv* env, uint32_t name);
// The property name of the object atom, read through the property helpers.
Atom getProperty(MethodEnv* env, uint32_t name, Atom object);
// The class (or other object) a global name holds, found as findStrict or
// as findDefinition; TypeError 1009 when it holds null.
ScriptObject* objectByName(MethodEnv* env, uint32_t name, std::span<const Atom> scopes = {});
ScriptObject* definitionByName(MethodEnv* env, uint32_t name);
// `prototype`, found by name under the local scope (the class object on
// top) and read.
Atom prototypeByName(MethodEnv* env, std::span<const Atom> scopes);

// ---- calls by method number ----

// The environment of the block's method: the one its class's vtable
// registered; VerifyError 1107 when none was made.
MethodEnv* blockMethodEnv(MethodEnv* env, uint32_t method);

// The block's method called directly by number with the receiver and the
// values as C++ values (the signature is theirs), its result in the native
// form of kind K, through the call-static routine of that kind.
template <AotValueKind K, class... A>
AotValueNativeT<K> callBlockMethod(MethodEnv* env, uint32_t method, A... values) {
  constexpr AotTypeSignature kSig = aotSignatureOf<A...>();
  const auto words = aotValues<kSig>(values...);
  if constexpr (K == AotValueKind::kVoid) aotCallStaticAtom(env, method, kSig, words.data());
  else if constexpr (K == AotValueKind::kAtom) return aotCallStaticAtom(env, method, kSig, words.data());
  else if constexpr (K == AotValueKind::kObject) return aotCallStaticObject(env, method, kSig, words.data());
  else if constexpr (K == AotValueKind::kString) return aotCallStaticString(env, method, kSig, words.data());
  else if constexpr (K == AotValueKind::kArray) return aotCallStaticArray(env, method, kSig, words.data());
  else if constexpr (K == AotValueKind::kBoolean)
    return aotCallStaticBoolean(env, method, kSig, words.data());
  else if constexpr (K == AotValueKind::kInt) return aotCallStaticInt(env, method, kSig, words.data());
  else if constexpr (K == AotValueKind::kUint) return aotCallStaticUint(env, method, kSig, words.data());
  else return aotCallStaticNumber(env, method, kSig, words.data());
}

// The receiver's method of the name read as a bound method and called
// through its AS3 apply with the receiver and the list, so the method sees
// exactly the values of the list, however many.
Atom applyBound(MethodEnv* env, uint32_t name, Atom receiver, ArrayObject* list);

// A value coerced to the class of the block's class cell: an instance passes,
// null and undefined give null, anything else raises TypeError 1034.
template <class T = ScriptObject>
T* coercedTo(MethodEnv* env, uint32_t classId, Atom value) {
  return static_cast<T*>(aotCoerceToBlockClass(env, classId, value));
}
// A value coerced to Array.
inline ArrayObject* arrayOf(MethodEnv* env, Atom value) {
  return coercedTo<ArrayObject>(env, cls::Array, value);
}

// ---- values ----

// Direct slot access: the slot of the id (from 1, the generated slot::
// constants) stored with the coercion and barrier of its declared type.
void storeSlot(ScriptObject* object, uint32_t slotId, Atom value);

// A value converted to String where the source declares one: null and
// undefined give null, anything else its ToString.
String* stringOrNull(MethodEnv* env, Atom value);

// ---- prototype functions ----

// Whether `this` is the prototype of the class whose closure runs, read by
// name at the call.
bool isOwnPrototype(MethodEnv* env, Atom self);
// `this` of a prototype function that answers its own class only: the value
// itself when it is of the class, else TypeError 1004 naming the function
// (the block's string functionName).
Atom ownClassValue(MethodEnv* env, Atom self, uint32_t classId, uint32_t functionName);

// ---- static initializers ----

// A public constant of the class object: stored in its slot directly, then
// assigned again by name through the constant-initialization path.
void initConstant(MethodEnv* env, ScriptObject* classObject, uint32_t slotId, uint32_t name, Atom value);
// A new function object of the block's method over the local scope.
FunctionObject* closureOver(MethodEnv* env, std::span<const Atom> scopes, uint32_t method);
// The prototype functions of a class: each row's method as a new closure
// over the local scope, stored on `prototype` under its name; a row with a
// second name stores the same closure under it afterwards, the prototype
// read once for each name before the closure is made.
struct PrototypeFunction {
  uint32_t method;
  uint32_t name;
  uint32_t secondName = 0;
};
void putPrototypeFunctions(MethodEnv* env, std::span<const Atom> scopes,
                           std::initializer_list<PrototypeFunction> rows);
// The hiding phase: Object._dontEnumPrototype, found by name, called
// directly with `prototype` read again (undefined passed as null).
void hidePrototypeFunctions(MethodEnv* env, std::span<const Atom> scopes);

// ---- errors ----

// Error.throwError with the class of the global name type, the id and the
// message arguments: throws a new instance of that class.
[[noreturn]] void throwErrorById(MethodEnv* env, uint32_t type, uint32_t id,
                                 std::initializer_list<Atom> args);
// The body of throwError (method 487), entered with its own environment.
[[noreturn]] void throwErrorOf(MethodEnv* env, ScriptObject* errorClass, ScriptObject* type, uint32_t index,
                               ArrayObject* rest);

}  // namespace velmora::abc::builtin
