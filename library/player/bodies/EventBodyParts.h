// What the event classes' compiled bodies share: the base constructor on
// the receiver, type, bubbles and cancelable read by name, a new event of
// the class a global definition names, and toString's call of
// formatToString. Values go as atoms where a constructor takes many; the
// call converts each to its parameter's declared type.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "library/player/bodies/PlayerBodies.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::player {

// The property of the block name read on the receiver through the protocol.
inline Atom getNamed(MethodEnv* env, uint32_t name, ScriptObject* self) {
  return aotGetPropertyAtom(env, name, self);
}

// The base constructor on the receiver with the values as atoms, receiver
// first.
void constructSuper(MethodEnv* env, std::initializer_list<Atom> values);

// type, bubbles and cancelable of an event, each read by name.
struct EventBasics {
  String* type;
  AotBool bubbles;
  AotBool cancelable;
};
EventBasics basicsOf(MethodEnv* env, ScriptObject* event);

// new <name>(type, bubbles, cancelable, more...) of the class the global
// definition of name holds; Sig describes the receiver and every value.
template <AotTypeSignature Sig, class... More>
ScriptObject* newEvent(MethodEnv* env, uint32_t name, const EventBasics& b, More... more) {
  const Atom owner = builtin::findDefinition(env, name);
  return aotConstructProperty(env, name, Sig,
                              aotValues<Sig>(owner, b.type, b.bubbles, b.cancelable, more...).data());
}

// The same with the receiver's type, bubbles and cancelable first, then
// the atoms (up to twenty).
ScriptObject* newEventOf(MethodEnv* env, uint32_t name, const EventBasics& b,
                         std::initializer_list<Atom> more);
// A clone of the named class: the receiver's basics, then its slots of the
// ids read directly, or its properties of the block names read through
// their getters, in constructor order.
ScriptObject* cloneWithSlots(MethodEnv* env, ScriptObject* self, uint32_t name,
                             std::initializer_list<uint32_t> slots);
ScriptObject* cloneWithGetters(MethodEnv* env, ScriptObject* self, uint32_t name,
                               std::initializer_list<uint32_t> names);

// The Event constructor (or the base's) with type, bubbles and cancelable.
void constructEvent(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles, AotBool cancelable);

// formatToString called by name on the receiver with the block's strings
// of the ids: the class name, then the property names (up to twenty-two).
String* formatted(MethodEnv* env, ScriptObject* self, std::initializer_list<uint32_t> strings);

// A stage coordinate of an input event: NaN when the local x or (tested
// second) the local y read by name is NaN, else the private conversion
// native called by name.
double stageCoordinateOf(MethodEnv* env, ScriptObject* self, uint32_t localX, uint32_t localY,
                         uint32_t conversion);

}  // namespace velmora::abc::player
