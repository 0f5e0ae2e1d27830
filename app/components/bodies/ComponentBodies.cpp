/*
 * Gives component bodies shared ways to reach slots, build style tables, construct objects, send
 * events and call members by name. The helpers mostly take ids of the block's names or strings,
 * resolve them through the MethodEnv, pack receiver and arguments to match a compile-time
 * signature, and pass both to an aot helper. Constructions first find the definition that owns the
 * class name, which then leads the argument words. Nothing is kept here between calls; what lasts
 * is stored in the slots and tables of the objects passed in.
 */
#include "app/components/bodies/ComponentBodies.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodEnvAccess.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app::components {

ScriptObject* asObject(Atom value) {
  // Both tests come before the cast, so callers need only check the returned pointer.
  return atomIsObject(value) && !atomIsNull(value) ? static_cast<ScriptObject*>(atomPtr(value)) : nullptr;
}

// Slot ids count from 1 and getSlotAtom from 0, so id 1 reads index 0. An id of 0 would wrap to
// 4294967295. storeSlot is given the id unshifted.
Atom slotOf(ScriptObject* self, uint32_t slotId) { return self->getSlotAtom(slotId - 1); }

ScriptObject* objectSlot(ScriptObject* self, uint32_t slotId) { return asObject(slotOf(self, slotId)); }

double numberSlot(ScriptObject* self, uint32_t slotId) { return atomToNumber(slotOf(self, slotId)); }
void storeNumber(MethodEnv* env, ScriptObject* self, uint32_t slotId, double value) {
  builtin::storeSlot(self, slotId, env->core()->doubleToAtom(value));
}

Atom keyOf(MethodEnv* env, String* name) {
  AvmCore* core = env->core();
  // Interning gives equal names the same key atom. A null name becomes the text "null", so it
  // shares its entry with a real name "null".
  return (name ? core->internString(name) : core->internLatin1("null"))->asAtom();
}

bool isInstanceOf(MethodEnv* env, Atom value, uint32_t className) {
  ScriptObject* object = asObject(value);
  // Null, undefined and primitives stop at the pointer test and give false, without looking up the
  // class.
  return object && aotIsTypeObject(env, object, builtin::definitionByName(env, className)->asAtom()) == 1;
}

Atom newDictionary(MethodEnv* env, bool weakKeys) {
  // Signature and values must agree in order and type: the owner comes first, then the
  // constructor's arguments.
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, AotBool>();
  const Atom owner = builtin::findDefinition(env, mn::plumoDictionary);
  return aotConstructProperty(env, mn::plumoDictionary, kSig,
                              aotValues<kSig>(owner, AotBool(weakKeys)).data())
      ->asAtom();
}

bool storeChangedStyle(MethodEnv* env, ScriptObject* table, Atom key, Atom value) {
  const Atom old = table->getAtomProperty(key);
  // Two doubles are compared by value because equal numbers can sit in different atoms: 1.5 stored
  // twice still counts as unchanged. NaN differs from itself, so a NaN in a new atom is stored
  // again.
  const bool same = old == value || (atomKind(old) == kDoubleType && atomKind(value) == kDoubleType &&
                                     atomToNumber(old) == atomToNumber(value));
  // A text format can be the very same object with edited fields, so it is stored and reported as
  // changed even when the atoms match.
  if (same && !isInstanceOf(env, value, mn::plumoTextFormat)) return false;
  table->setAtomProperty(key, value);
  return true;
}

Atom callPackageFunction(MethodEnv* env, uint32_t name, Atom value) {
  // The object on which the function's name is found also serves as the receiver of the call.
  ScriptObject* global = asObject(builtin::findDefinition(env, name));
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom>();
  return aotCallPropertyAtom(env, name, global, kSig, aotValues<kSig>(global, value).data());
}

Atom definitionInDomain(MethodEnv* env, Atom object, Atom name) {
  const Atom info = aotGetPropertyAtomOnAtom(env, mn::loaderInfo, object);
  const Atom domain = aotGetPropertyAtomOnAtom(env, mn::applicationDomain, info);
  ScriptObject* domainObject = asObject(domain);
  // The pointer has lost which value the domain was, so the null check gets the atom itself. It
  // runs before the pointer is used for the call.
  if (!domainObject) aotCheckNotNullAtom(env, domain);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom>();
  return aotCallPropertyAtom(env, mn::getDefinition, domainObject, kSig,
                             aotValues<kSig>(domainObject, name).data());
}

Atom asClass(MethodEnv* env, Atom value) {
  return isInstanceOf(env, value, mn::Class) ? value : kNullObjectAtom;
}

// These are the traits of Error's instances, not of the class object, because a catch has to match
// the thrown instance.
Traits* errorTraits(MethodEnv* env) { return env->toplevel()->errorClass()->instanceVTable()->traits; }

Atom newStyleTable(MethodEnv* env, std::span<const StyleDefault> entries) {
  AvmCore* core = env->core();
  ScriptObject* table = asObject(aotNewObject(env, 0, nullptr));
  for (const StyleDefault& entry : entries) {
    // Null is the starting value, so kNull needs no branch. The value field is read by kind: kInt
    // with 5 stores the int 5, while kText with 5 would store the block's string number 5.
    Atom value = kNullObjectAtom;
    if (entry.kind == StyleDefault::Kind::kFalse) value = kFalseAtom;
    if (entry.kind == StyleDefault::Kind::kInt) value = core->intToAtom(entry.value);
    if (entry.kind == StyleDefault::Kind::kText)
      value = builtin::blockString(env, uint32_t(entry.value))->asAtom();
    // Keys go through keyOf, so a later lookup has to use an interned name as well.
    table->setAtomProperty(keyOf(env, builtin::blockString(env, entry.name)), value);
  }
  return table->asAtom();
}

Atom storeDefaultStyles(MethodEnv* env, ScriptObject* self, uint32_t slotId,
                        std::span<const StyleDefault> entries) {
  storeSlot(self, slotId, newStyleTable(env, entries));
  return kAtomUndefined;
}

void constructSuper(MethodEnv* env, ScriptObject* self) {
  // The receiver counts as an argument, hence a count of 1 for a call that passes nothing else.
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
}

// The mouse state is read only when enabled. With mouse state "over", selected, and the suffix
// "Skin", the steps give "over", "selectedOver", "selectedOverSkin"; a disabled selected button
// gives "selectedDisabledSkin". The results have to match the names in the style tables.
String* stateStyleName(MethodEnv* env, ScriptObject* self, uint32_t suffix) {
  AvmCore* core = env->core();
  String* state = aotGetPropertyBoolean(env, mn::UIComponent_get_enabled, self) == 1
                      ? atomToString(core, slotOf(self, slot::BaseButton_mouseState))
                      : builtin::blockString(env, str::disabled);
  if (aotGetPropertyBoolean(env, mn::BaseButton_get_selected, self) == 1) {
    String* first = state->substring(0, 1)->toUpperCase();
    state =
        String::concatStrings(String::concatStrings(builtin::blockString(env, str::selectedPrefix), first),
                              state->substring(1, state->length()));
  }
  return String::concatStrings(state, builtin::blockString(env, suffix));
}

Atom mergedStyles(MethodEnv* env, Atom first, Atom second) {
  // mergeStyles is static, so the class object takes the receiver's place.
  return builtin::callBlockMethod<AotValueKind::kAtom>(env, method::UIComponent_static_mergeStyles,
                                                       builtin::definitionByName(env, mn::UIComponent), first,
                                                       second);
}

void runAccessibilityHook(MethodEnv* env, Atom hook, ScriptObject* self) {
  if (absent(hook)) return;
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, ScriptObject*>();
  // The hook is called as a plain function value: its receiver is undefined and the component is
  // its one argument.
  aotCallValueAlt(env, hook, kSig, aotValues<kSig>(kAtomUndefined, self).data());
}

ScriptObject* boundMethod(MethodEnv* env, ScriptObject* self, uint32_t name) {
  // Reading a method as a property yields a closure that carries self, the form listen and
  // unlisten take as listener.
  return aotGetPropertyObject(env, name, self);
}

void listen(MethodEnv* env, ScriptObject* target, uint32_t type, ScriptObject* listener, bool weak) {
  // The casts matter: callVoid derives the signature from the argument types, so each must have
  // the type its parameter is passed as.
  callVoid(env, mn::addEventListener, target, builtin::blockString(env, type), listener, AotBool(0),
           int32_t(0), AotBool(weak));
}
void unlisten(MethodEnv* env, ScriptObject* target, uint32_t type, ScriptObject* listener) {
  // Removal matches on type, listener and capture flag, so the false here must stay equal to the
  // one listen passes.
  callVoid(env, mn::removeEventListener, target, builtin::blockString(env, type), listener, AotBool(0));
}

Atom superGet(MethodEnv* env, ScriptObject* self, uint32_t name) {
  const Multiname m = builtin::blockName(env, name);
  // An ordinary read by name on self would find the override again. Starting from the base lets an
  // overriding accessor use this without calling itself.
  return getSuperProperty(env, self->asAtom(), &m);
}
void superSet(MethodEnv* env, ScriptObject* self, uint32_t name, Atom value) {
  const Multiname m = builtin::blockName(env, name);
  setSuperProperty(env, self->asAtom(), &m, value);
}

double numberOf(MethodEnv* env, ScriptObject* object, uint32_t name) {
  return aotGetPropertyNumber(env, name, object);
}
void putNumber(MethodEnv* env, ScriptObject* object, uint32_t name, double value) {
  aotSetPropertyNumber(env, name, object, value);
}

void invalidateKind(MethodEnv* env, ScriptObject* self, uint32_t kind) {
  callVoid(env, mn::UIComponent_invalidate, self, builtin::blockString(env, kind), AotBool(1));
}

void dispatchComponentEvent(MethodEnv* env, ScriptObject* self, uint32_t type, bool bubbles) {
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*, AotBool, AotBool>();
  const Atom owner = builtin::findDefinition(env, mn::ComponentEvent);
  ScriptObject* event = aotConstructProperty(
      env, mn::ComponentEvent, kSig,
      aotValues<kSig>(owner, builtin::blockString(env, type), AotBool(bubbles), AotBool(0)).data());
  constexpr AotTypeSignature kDispatch = aotSignatureOf<ScriptObject*, ScriptObject*>();
  // The Boolean that dispatchEvent returns is dropped; the event was made not cancelable, so no
  // listener can veto it.
  aotCallPropertyBoolean(env, mn::dispatchEvent, self, kDispatch, aotValues<kDispatch>(self, event).data());
}

void dispatchBubbling(MethodEnv* env, ScriptObject* target, uint32_t eventClass, uint32_t type) {
  // The signature ends at bubbles, which leaves later constructor parameters to their defaults. An
  // event class used here must therefore accept type and bubbles as its first two.
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*, AotBool>();
  const Atom owner = builtin::findDefinition(env, eventClass);
  ScriptObject* event = aotConstructProperty(
      env, eventClass, kSig, aotValues<kSig>(owner, builtin::blockString(env, type), AotBool(1)).data());
  callVoid(env, mn::dispatchEvent, target, event);
}

String* blockText(MethodEnv* env, uint32_t id) { return builtin::blockString(env, id); }

void addChildAt(MethodEnv* env, ScriptObject* self, ScriptObject* child, int32_t index) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, ScriptObject*, int32_t>();
  aotCallPropertyAtom(env, mn::addChildAt, self, kSig, aotValues<kSig>(self, child, index).data());
}

void removeChild(MethodEnv* env, ScriptObject* self, ScriptObject* child) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, ScriptObject*>();
  aotCallPropertyAtom(env, mn::removeChild, self, kSig, aotValues<kSig>(self, child).data());
}

ScriptObject* newNamed(MethodEnv* env, uint32_t className) {
  // Only the owner is passed, so the class must be constructible without arguments.
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom>();
  const Atom owner = builtin::findDefinition(env, className);
  return aotConstructProperty(env, className, kSig, aotValues<kSig>(owner).data());
}

ScriptObject* newScrollEvent(MethodEnv* env, String* direction, double delta, double position) {
  // Delta and position are both doubles, so swapping them would still compile; keep the order
  // direction, delta, position.
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*, double, double>();
  const Atom owner = builtin::findDefinition(env, mn::ScrollEvent);
  return aotConstructProperty(env, mn::ScrollEvent, kSig,
                              aotValues<kSig>(owner, direction, delta, position).data());
}

// The name is a String rather than a block id, so the result of stateStyleName can be passed
// straight in.
Atom styleValue(MethodEnv* env, ScriptObject* self, String* name) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, String*>();
  return aotCallPropertyAtom(env, mn::UIComponent_getStyleValue, self, kSig,
                             aotValues<kSig>(self, name).data());
}

// Takes the style as an atom, so what styleValue returns can be handed over without conversion.
ScriptObject* displayObjectInstance(MethodEnv* env, ScriptObject* self, Atom value) {
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom>();
  return aotCallPropertyObject(env, mn::UIComponent_getDisplayObjectInstance, self, kSig,
                               aotValues<kSig>(self, value).data());
}

}  // namespace velmora::abc::app::components
