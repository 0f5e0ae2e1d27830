// The compiled members of GestureEvent, TransformGestureEvent and
// PressAndTapGestureEvent. The local point (and a press-and-tap's tap
// point) lives in the native part and is set by name; the phase, the
// modifiers and the transform values are slots of their own. None of the
// three texts lists eventPhase.
#include "library/player/bodies/EventBodyParts.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/GestureEvents.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora::abc::player {
using builtin::storeSlot;

// ---- GestureEvent ----

Atom Methods::GestureEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                AotBool cancelable, String* phase, double localX, double localY,
                                AotBool ctrlKey, AotBool altKey, AotBool shiftKey, AotBool commandKey,
                                AotBool controlKey) {
  // The receiver check has to come before self is used for the base call below.
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The base gets only the three basics. Everything specific to a gesture is written after it
  // returns, partly into slots and partly by name.
  constructSuper(env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable)});
  storeSlot(self, slot::GestureEvent_m_phase, stringAtom(phase));
  // The local point has no slot in this class, so it goes through named properties, which take the
  // plain double without boxing it first.
  aotInitPropertyNumber(env, mn::GestureEvent_get_localX, self, localX);
  aotInitPropertyNumber(env, mn::GestureEvent_get_localY, self, localY);
  storeSlot(self, slot::GestureEvent_m_ctrlKey, flagAtom(ctrlKey));
  storeSlot(self, slot::GestureEvent_m_altKey, flagAtom(altKey));
  storeSlot(self, slot::GestureEvent_m_shiftKey, flagAtom(shiftKey));
  // commandKey comes before controlKey in this family's parameters, the reverse of KeyboardEvent.
  // Every positional list of modifiers in these classes has to keep this order.
  storeSlot(self, slot::GestureEvent_m_commandKey, flagAtom(commandKey));
  storeSlot(self, slot::GestureEvent_m_controlKey, flagAtom(controlKey));
  return kAtomUndefined;
}

// Mixes two ways of reading: slots for what the constructor stored in slots, named getters for the
// local point. The eight values follow the constructor's parameters from phase on, so after the
// three basics localX is the fifth argument and controlKey the eleventh.
ScriptObject* Methods::GestureEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  return newEventOf(
      env, mn::GestureEvent, b,
      {slotAtom(self, slot::GestureEvent_m_phase), getNamed(env, mn::GestureEvent_get_localX, self),
       getNamed(env, mn::GestureEvent_get_localY, self), slotAtom(self, slot::GestureEvent_m_ctrlKey),
       slotAtom(self, slot::GestureEvent_m_altKey), slotAtom(self, slot::GestureEvent_m_shiftKey),
       slotAtom(self, slot::GestureEvent_m_commandKey), slotAtom(self, slot::GestureEvent_m_controlKey)});
}

// Lists stageX and stageY although the constructor takes neither; they are properties worked out
// by the two getters below.
String* Methods::GestureEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self,
      {str::GestureEvent, str::type, str::bubbles, str::cancelable, str::phase, str::localX, str::localY,
       str::stageX, str::stageY, str::ctrlKey, str::altKey, str::shiftKey, str::commandKey, str::controlKey});
}

// Passes the names of both local coordinates although only one stage coordinate is wanted, because
// under a rotation each stage coordinate depends on both: after a quarter turn, stage x varies
// with local y alone. The last name selects the axis. This body keeps no result of its own.
double Methods::GestureEvent_get_stageX(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stageCoordinateOf(env, self, mn::GestureEvent_get_localX, mn::GestureEvent_get_localY,
                           mn::GestureEvent_getStageX);
}

// Differs from the stageX getter only in the last name; the local names stay in x, y order.
double Methods::GestureEvent_get_stageY(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stageCoordinateOf(env, self, mn::GestureEvent_get_localX, mn::GestureEvent_get_localY,
                           mn::GestureEvent_getStageY);
}

// ---- TransformGestureEvent ----

// The transform values follow the local point in the parameters and are
// stored after the base constructor, which gets the modifiers.
Atom Methods::TransformGestureEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                         AotBool cancelable, String* phase, double localX, double localY,
                                         double scaleX, double scaleY, double rotation, double offsetX,
                                         double offsetY, AotBool ctrlKey, AotBool altKey, AotBool shiftKey,
                                         AotBool commandKey, AotBool controlKey) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // The base constructor's parameters are not a prefix of this one's: the five transform values
  // sit between localY and ctrlKey here and have to be left out. Passing the parameters straight
  // through would put scaleX, say 2, where the base expects ctrlKey.
  constructSuper(
      env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable), stringAtom(phase),
            core->doubleToAtom(localX), core->doubleToAtom(localY), flagAtom(ctrlKey), flagAtom(altKey),
            flagAtom(shiftKey), flagAtom(commandKey), flagAtom(controlKey)});
  // The transform values are boxed as Number atoms because storeSlot takes atoms; clone reads them
  // back in that form.
  storeSlot(self, slot::TransformGestureEvent_m_scaleX, core->doubleToAtom(scaleX));
  storeSlot(self, slot::TransformGestureEvent_m_scaleY, core->doubleToAtom(scaleY));
  storeSlot(self, slot::TransformGestureEvent_m_rotation, core->doubleToAtom(rotation));
  storeSlot(self, slot::TransformGestureEvent_m_offsetX, core->doubleToAtom(offsetX));
  storeSlot(self, slot::TransformGestureEvent_m_offsetY, core->doubleToAtom(offsetY));
  return kAtomUndefined;
}

ScriptObject* Methods::TransformGestureEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  // Here the transform values return to the middle of the list, since this class's own constructor
  // is the one being called: three basics, then phase and the local point, five transform values
  // and five modifiers, sixteen arguments in all. What the base class stored is read through
  // GestureEvent's getters, and only this class's own values come straight from slots.
  return newEventOf(
      env, mn::TransformGestureEvent, b,
      {getNamed(env, mn::GestureEvent_get_phase, self), getNamed(env, mn::GestureEvent_get_localX, self),
       getNamed(env, mn::GestureEvent_get_localY, self), slotAtom(self, slot::TransformGestureEvent_m_scaleX),
       slotAtom(self, slot::TransformGestureEvent_m_scaleY),
       slotAtom(self, slot::TransformGestureEvent_m_rotation),
       slotAtom(self, slot::TransformGestureEvent_m_offsetX),
       slotAtom(self, slot::TransformGestureEvent_m_offsetY),
       getNamed(env, mn::GestureEvent_get_ctrlKey, self), getNamed(env, mn::GestureEvent_get_altKey, self),
       getNamed(env, mn::GestureEvent_get_shiftKey, self),
       getNamed(env, mn::GestureEvent_get_commandKey, self),
       getNamed(env, mn::GestureEvent_get_controlKey, self)});
}

// The names follow the constructor's order, with the derived stageX and stageY put in after the
// local point. A new property shows up in the text only if it is added here.
String* Methods::TransformGestureEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self,
      {str::TransformGestureEvent, str::type, str::bubbles, str::cancelable, str::phase, str::localX,
       str::localY, str::stageX, str::stageY, str::scaleX, str::scaleY, str::rotation, str::offsetX,
       str::offsetY, str::ctrlKey, str::altKey, str::shiftKey, str::commandKey, str::controlKey});
}

// ---- PressAndTapGestureEvent ----

Atom Methods::PressAndTapGestureEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                           AotBool cancelable, String* phase, double localX, double localY,
                                           double tapLocalX, double tapLocalY, AotBool ctrlKey,
                                           AotBool altKey, AotBool shiftKey, AotBool commandKey,
                                           AotBool controlKey) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // As in TransformGestureEvent, the base call skips the values in the middle, here the tap point,
  // so that ctrlKey follows localY directly.
  constructSuper(
      env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable), stringAtom(phase),
            core->doubleToAtom(localX), core->doubleToAtom(localY), flagAtom(ctrlKey), flagAtom(altKey),
            flagAtom(shiftKey), flagAtom(commandKey), flagAtom(controlKey)});
  // The tap point is set by name after the base constructor, in the same way as GestureEvent sets
  // its local point; this class writes no slots.
  aotInitPropertyNumber(env, mn::PressAndTapGestureEvent_get_tapLocalX, self, tapLocalX);
  aotInitPropertyNumber(env, mn::PressAndTapGestureEvent_get_tapLocalY, self, tapLocalY);
  return kAtomUndefined;
}

ScriptObject* Methods::PressAndTapGestureEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  // Every value is read through a getter, so an override in a subclass shows in the copy. The tap
  // point goes back between localY and ctrlKey, which makes thirteen arguments with the three
  // basics. All four coordinates are Numbers, so exchanging the local and the tap pair would go
  // unnoticed by the compiler.
  return newEventOf(
      env, mn::PressAndTapGestureEvent, b,
      {getNamed(env, mn::GestureEvent_get_phase, self), getNamed(env, mn::GestureEvent_get_localX, self),
       getNamed(env, mn::GestureEvent_get_localY, self),
       getNamed(env, mn::PressAndTapGestureEvent_get_tapLocalX, self),
       getNamed(env, mn::PressAndTapGestureEvent_get_tapLocalY, self),
       getNamed(env, mn::GestureEvent_get_ctrlKey, self), getNamed(env, mn::GestureEvent_get_altKey, self),
       getNamed(env, mn::GestureEvent_get_shiftKey, self),
       getNamed(env, mn::GestureEvent_get_commandKey, self),
       getNamed(env, mn::GestureEvent_get_controlKey, self)});
}

// Neither the stage point nor the tap's stage point is listed.
String* Methods::PressAndTapGestureEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The tap point stands where the constructor takes it, after the local point. A script that
  // wants stage coordinates has to read the getters instead.
  return formatted(env, self,
                   {str::PressAndTapGestureEvent, str::type, str::bubbles, str::cancelable, str::phase,
                    str::localX, str::localY, str::tapLocalX, str::tapLocalY, str::ctrlKey, str::altKey,
                    str::shiftKey, str::commandKey, str::controlKey});
}

// Works like GestureEvent's stageX but starts from the tap point. The two local names and the last
// name all have to be the tap versions; mixing in GestureEvent's localX would combine coordinates
// of two different points.
double Methods::PressAndTapGestureEvent_get_tapStageX(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stageCoordinateOf(env, self, mn::PressAndTapGestureEvent_get_tapLocalX,
                           mn::PressAndTapGestureEvent_get_tapLocalY,
                           mn::PressAndTapGestureEvent_getTapStageX);
}

// Takes the same pair of tap coordinates as the getter above, and only the last name turns the
// answer to the y axis.
double Methods::PressAndTapGestureEvent_get_tapStageY(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stageCoordinateOf(env, self, mn::PressAndTapGestureEvent_get_tapLocalX,
                           mn::PressAndTapGestureEvent_get_tapLocalY,
                           mn::PressAndTapGestureEvent_getTapStageY);
}

}  // namespace velmora::abc::player
