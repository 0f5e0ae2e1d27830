// The compiled members of KeyboardEvent, FocusEvent, ContextMenuEvent and
// IMEEvent. KeyboardEvent sets every field by name, so the native setters
// of its native part and the compiled ones of its slots both run, and its
// clone reads every field through its getter. The focus and context-menu
// events store their slots directly; their "inaccessible" flags are no
// constructor parameter and never reach a clone. IMEEvent's clone reads
// text and imeClient by name and copies no native text-input record.
#include "library/player/bodies/EventBodyParts.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/FocusEvents.h"
#include "library/player/playerAbc/events/KeyboardEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora::abc::player {
using builtin::storeSlot;

// ---- KeyboardEvent ----

// controlKey comes before commandKey here, unlike the pointer events.
Atom Methods::KeyboardEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                 AotBool cancelable, uint32_t charCode, uint32_t keyCode,
                                 uint32_t keyLocation, AotBool ctrlKey, AotBool altKey, AotBool shiftKey,
                                 AotBool controlKey, AotBool commandKey) {
  // The receiver check stands first because the next statement already calls a method on self.
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The base constructor runs before any field of this class is set. Its arguments are positional
  // atoms, the receiver first and then type, bubbles and cancelable, so the typed parameters are
  // boxed with stringAtom and flagAtom. The key fields are not part of this call.
  constructSuper(env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable)});
  aotInitPropertyUint(env, mn::KeyboardEvent_get_charCode, self, charCode);
  aotInitPropertyUint(env, mn::KeyboardEvent_get_keyCode, self, keyCode);
  aotInitPropertyUint(env, mn::KeyboardEvent_get_keyLocation, self, keyLocation);
  // The modifiers are set under their own names, so the order of these lines does not decide which
  // field gets which value. In clone, where they are positional, the order does decide it.
  aotInitPropertyBoolean(env, mn::KeyboardEvent_get_ctrlKey, self, ctrlKey);
  aotInitPropertyBoolean(env, mn::KeyboardEvent_get_altKey, self, altKey);
  aotInitPropertyBoolean(env, mn::KeyboardEvent_get_shiftKey, self, shiftKey);
  aotInitPropertyBoolean(env, mn::KeyboardEvent_get_controlKey, self, controlKey);
  aotInitPropertyBoolean(env, mn::KeyboardEvent_get_commandKey, self, commandKey);
  return kAtomUndefined;
}

// Rebuilds the event from positional arguments: the basics stand for the first three and the list
// gives the other eight, in the order of the constructor's parameters. The last five are all
// flags, so swapping controlKey and commandKey would still compile and give each field the other's
// value. A braced list is evaluated left to right, so the getters run in the order written.
ScriptObject* Methods::KeyboardEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  return newEventOf(
      env, mn::KeyboardEvent, b,
      {getNamed(env, mn::KeyboardEvent_get_charCode, self),
       getNamed(env, mn::KeyboardEvent_get_keyCode, self),
       getNamed(env, mn::KeyboardEvent_get_keyLocation, self),
       getNamed(env, mn::KeyboardEvent_get_ctrlKey, self), getNamed(env, mn::KeyboardEvent_get_altKey, self),
       getNamed(env, mn::KeyboardEvent_get_shiftKey, self),
       getNamed(env, mn::KeyboardEvent_get_controlKey, self),
       getNamed(env, mn::KeyboardEvent_get_commandKey, self)});
}

// The list holds the class name and then property names, not values. It follows the constructor's
// parameters except for eventPhase, which is no parameter and stands after cancelable.
String* Methods::KeyboardEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::KeyboardEvent, str::type, str::bubbles, str::cancelable, str::eventPhase,
                    str::charCode, str::keyCode, str::keyLocation, str::ctrlKey, str::altKey, str::shiftKey,
                    str::controlKey, str::commandKey});
}

// ---- FocusEvent ----

Atom Methods::FocusEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                              AotBool cancelable, ScriptObject* relatedObject, AotBool shiftKey,
                              uint32_t keyCode, String* direction) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable)});
  // Slots take atoms, so each parameter is boxed first. With shiftKey true, keyCode 9 and
  // direction "none", the slots hold those three values as atoms, and clone hands the same atoms
  // on without converting them.
  storeSlot(self, slot::FocusEvent_m_relatedObject, objectAtom(relatedObject));
  storeSlot(self, slot::FocusEvent_m_shiftKey, flagAtom(shiftKey));
  storeSlot(self, slot::FocusEvent_m_keyCode, env->core()->uintToAtom(keyCode));
  storeSlot(self, slot::FocusEvent_m_direction, stringAtom(direction));
  return kAtomUndefined;
}

// Reads the four slots directly, so a getter overridden in a subclass has no say in the copy,
// unlike in KeyboardEvent's clone. The class to build is given by name and not taken from self, so
// a subclass that needs copies of its own class has to override this method.
ScriptObject* Methods::FocusEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  return newEventOf(
      env, mn::FocusEvent, b,
      {slotAtom(self, slot::FocusEvent_m_relatedObject), slotAtom(self, slot::FocusEvent_m_shiftKey),
       slotAtom(self, slot::FocusEvent_m_keyCode), slotAtom(self, slot::FocusEvent_m_direction)});
}

String* Methods::FocusEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::FocusEvent, str::type, str::bubbles, str::cancelable, str::eventPhase,
                    str::relatedObject, str::shiftKey, str::keyCode, str::direction});
}

// ---- ContextMenuEvent ----

Atom Methods::ContextMenuEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                    AotBool cancelable, ScriptObject* mouseTarget,
                                    ScriptObject* contextMenuOwner) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable)});
  // Both objects are stored as references in their slots, so an event and its clone share the same
  // mouseTarget and contextMenuOwner.
  storeSlot(self, slot::ContextMenuEvent_m_mouseTarget, objectAtom(mouseTarget));
  storeSlot(self, slot::ContextMenuEvent_m_contextMenuOwner, objectAtom(contextMenuOwner));
  return kAtomUndefined;
}

ScriptObject* Methods::ContextMenuEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  // The two atoms have the same type, so only their order here, mouseTarget first, keeps them from
  // changing places in the copy.
  return newEventOf(env, mn::ContextMenuEvent, b,
                    {slotAtom(self, slot::ContextMenuEvent_m_mouseTarget),
                     slotAtom(self, slot::ContextMenuEvent_m_contextMenuOwner)});
}

String* Methods::ContextMenuEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::ContextMenuEvent, str::type, str::bubbles, str::cancelable, str::eventPhase,
                    str::mouseTarget, str::contextMenuOwner});
}

// ---- IMEEvent ----

Atom Methods::IMEEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                            AotBool cancelable, String* text, ScriptObject* imeClient) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The base constructor takes text as a fourth argument after the three basics, so this class
  // stores only imeClient itself.
  constructSuper(
      env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable), stringAtom(text)});
  storeSlot(self, slot::IMEEvent_m_imeClient, objectAtom(imeClient));
  return kAtomUndefined;
}

ScriptObject* Methods::IMEEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  // The text belongs to the base class and is read through TextEvent's name, there being no slot
  // for it here. It comes before imeClient because the constructor takes it fourth and imeClient
  // fifth.
  return newEventOf(
      env, mn::IMEEvent, b,
      {getNamed(env, mn::TextEvent_get_text, self), getNamed(env, mn::IMEEvent_get_imeClient, self)});
}

String* Methods::IMEEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self,
      {str::IMEEvent, str::type, str::bubbles, str::cancelable, str::eventPhase, str::text, str::imeClient});
}

}  // namespace velmora::abc::player
