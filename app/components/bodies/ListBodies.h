// What the list controls' compiled bodies share: an Array slot, the bound
// provider, its length and its item at an index, all reached by name so
// that a provider's overrides are called.
#pragma once

#include <cstdint>
#include <span>

#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app::lists {

// A Number as the int and the uint a typed variable receives (truncated,
// modulo 2^32, NaN and the infinities 0); the int kept as a Number.
inline double intOf(double value) { return double(doubleToInt32(value)); }
inline uint32_t uintOf(MethodEnv* env, double value) {
  return atomToUint32(env->core()->doubleToAtom(value));
}

// An Array slot; 1009 when it holds null.
inline ArrayObject* arraySlot(MethodEnv* env, ScriptObject* self, uint32_t slotId) {
  ScriptObject* value = components::objectSlot(self, slotId);
  if (!value) aotThrowNullReceiver(env);
  return static_cast<ArrayObject*>(value);
}

// The bound provider; 1009 when it is null.
inline ScriptObject* providerOf(MethodEnv* env, ScriptObject* self) {
  ScriptObject* provider = components::objectSlot(self, slot::SelectableList__dataProvider);
  if (!provider) aotThrowNullReceiver(env);
  return provider;
}

// provider.name(values...), its result.
template <class... A>
Atom callProvider(MethodEnv* env, ScriptObject* self, uint32_t name, A... values) {
  ScriptObject* provider = providerOf(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, A...>();
  return aotCallPropertyAtom(env, name, provider, kSig, aotValues<kSig>(provider, values...).data());
}

// The provider's item at the index, taken as the uint its parameter receives.
inline Atom itemAt(MethodEnv* env, ScriptObject* self, Atom index) {
  return callProvider(env, self, mn::DataProvider_getItemAt, atomToUint32(index));
}

// dispatchEvent(new Event(Event.CHANGE)) on the list: its selection
// changed.
inline void dispatchChange(MethodEnv* env, ScriptObject* self) {
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*>();
  const Atom eventClass = builtin::findDefinition(env, mn::plumoEvent);
  components::callVoid(
      env, mn::dispatchEvent, self,
      aotConstructProperty(env, mn::plumoEvent, kSig,
                           aotValues<kSig>(eventClass, builtin::blockString(env, str::changeType)).data()));
}

// The list's length getter.
inline double listLength(MethodEnv* env, ScriptObject* self) {
  return components::numberOf(env, self, mn::SelectableList_get_length);
}

// A list's default style table: the entries, and "cellRenderer" the class
// the block's name holds.
inline Atom listStyles(MethodEnv* env, std::span<const components::StyleDefault> entries, uint32_t renderer) {
  const Atom styles = components::newStyleTable(env, entries);
  components::asObject(styles)->setAtomProperty(
      components::keyOf(env, builtin::blockString(env, str::cellRenderer)),
      builtin::definitionByName(env, renderer)->asAtom());
  return styles;
}

// The static getStyleDefinition (its method number) of the class the
// block's name holds.
inline Atom styleDefinitionOf(MethodEnv* env, uint32_t method, uint32_t className) {
  return builtin::callBlockMethod<AotValueKind::kAtom>(env, method,
                                                       builtin::definitionByName(env, className));
}

}  // namespace velmora::abc::app::lists
