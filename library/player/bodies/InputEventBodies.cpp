// The compiled members of MouseEvent, ScreenMouseEvent, NativeDragEvent and
// TouchEvent. The local point of a mouse or touch event lives in its native
// part: constructors set localX and localY by name and clones read them
// through the getters; every other field of these classes is a slot of its
// own, stored directly. The stage coordinates are NaN when either local
// coordinate is NaN, else the private native's conversion.
#include <cmath>
#include <limits>

#include "library/player/bodies/EventBodyParts.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/MouseEvents.h"
#include "library/player/playerAbc/events/TouchEvents.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {

// Shared with the gesture events' bodies.
double stageCoordinateOf(MethodEnv* env, ScriptObject* self, uint32_t localX, uint32_t localY,
                         uint32_t conversion) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The reads go by name, localX first. With localX NaN, neither localY nor the native is reached;
  // with localX 10 and localY NaN, the next line returns.
  if (std::isnan(aotGetPropertyNumber(env, localX, self))) return kNaN;
  if (std::isnan(aotGetPropertyNumber(env, localY, self))) return kNaN;
  // The native gets the receiver alone: the numbers read above serve as a test and are not handed
  // on.
  return callByName<AotValueKind::kNumber>(env, conversion, self);
}

using builtin::storeSlot;

// ---- MouseEvent ----

Atom Methods::MouseEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                              AotBool cancelable, double localX, double localY, ScriptObject* relatedObject,
                              AotBool ctrlKey, AotBool altKey, AotBool shiftKey, AotBool buttonDown,
                              int32_t delta, AotBool commandKey, AotBool controlKey, int32_t clickCount) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  constructSuper(env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable)});
  // The getter's name also serves for the write, and clone reads the point back by the same name.
  // The point has no slot, so storeSlot cannot be used for it.
  aotInitPropertyNumber(env, mn::MouseEvent_get_localX, self, localX);
  aotInitPropertyNumber(env, mn::MouseEvent_get_localY, self, localY);
  storeSlot(self, slot::MouseEvent_m_relatedObject, objectAtom(relatedObject));
  storeSlot(self, slot::MouseEvent_m_ctrlKey, flagAtom(ctrlKey));
  storeSlot(self, slot::MouseEvent_m_altKey, flagAtom(altKey));
  storeSlot(self, slot::MouseEvent_m_shiftKey, flagAtom(shiftKey));
  storeSlot(self, slot::MouseEvent_m_buttonDown, flagAtom(buttonDown));
  storeSlot(self, slot::MouseEvent_m_delta, core->intToAtom(delta));
  storeSlot(self, slot::MouseEvent_m_commandKey, flagAtom(commandKey));
  storeSlot(self, slot::MouseEvent_m_controlKey, flagAtom(controlKey));
  storeSlot(self, slot::MouseEvent_m_clickCount, core->intToAtom(clickCount));
  return kAtomUndefined;
}

// isRelatedObjectInaccessible is not passed: the copy has false.
ScriptObject* Methods::MouseEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  // The class is named here, so a subclass that does not override clone gets a plain MouseEvent
  // back. The eleven values follow the constructor's parameters after cancelable. All are atoms,
  // so a swap would still compile and fill the wrong field; delta, for one, must stay between
  // buttonDown and commandKey.
  return newEventOf(
      env, mn::MouseEvent, b,
      {getNamed(env, mn::MouseEvent_get_localX, self), getNamed(env, mn::MouseEvent_get_localY, self),
       slotAtom(self, slot::MouseEvent_m_relatedObject), slotAtom(self, slot::MouseEvent_m_ctrlKey),
       slotAtom(self, slot::MouseEvent_m_altKey), slotAtom(self, slot::MouseEvent_m_shiftKey),
       slotAtom(self, slot::MouseEvent_m_buttonDown), slotAtom(self, slot::MouseEvent_m_delta),
       slotAtom(self, slot::MouseEvent_m_commandKey), slotAtom(self, slot::MouseEvent_m_controlKey),
       slotAtom(self, slot::MouseEvent_m_clickCount)});
}

// The first string is the class name, the rest are the properties in the order they are to appear.
String* Methods::MouseEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self,
      {str::MouseEvent, str::type, str::bubbles, str::cancelable, str::eventPhase, str::localX, str::localY,
       str::stageX, str::stageY, str::relatedObject, str::ctrlKey, str::altKey, str::shiftKey,
       str::buttonDown, str::delta, str::commandKey, str::controlKey, str::clickCount});
}

// Both local coordinates count although one axis is asked for: localX 10 with localY NaN gives NaN
// here, not a converted 10.
double Methods::MouseEvent_get_stageX(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stageCoordinateOf(env, self, mn::MouseEvent_get_localX, mn::MouseEvent_get_localY,
                           mn::MouseEvent_getStageX);
}

// The native passed last selects the axis. Nothing is cached, so a local point changed after
// construction shows in the next read.
double Methods::MouseEvent_get_stageY(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stageCoordinateOf(env, self, mn::MouseEvent_get_localX, mn::MouseEvent_get_localY,
                           mn::MouseEvent_getStageY);
}

// ---- ScreenMouseEvent ----

// The local point is (0, 0), the related object null, delta and
// clickCount 0; the screen point is stored after the base constructor.
Atom Methods::ScreenMouseEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                    AotBool cancelable, double screenX, double screenY, AotBool ctrlKey,
                                    AotBool altKey, AotBool shiftKey, AotBool buttonDown, AotBool commandKey,
                                    AotBool controlKey) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // One int atom fills four parameters of MouseEvent's constructor, where localX and localY are
  // double and delta and clickCount int32_t.
  const Atom zero = core->intToAtom(0);
  // Fifteen values go up: the receiver and MouseEvent's fourteen parameters in their order. The
  // zero after buttonDown is therefore delta and the last one clickCount. As the local point is 0
  // and not NaN, stageX and stageY of a new event go on to the native conversion.
  constructSuper(env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable), zero, zero,
                       kNullObjectAtom, flagAtom(ctrlKey), flagAtom(altKey), flagAtom(shiftKey),
                       flagAtom(buttonDown), zero, flagAtom(commandKey), flagAtom(controlKey), zero});
  storeSlot(self, slot::ScreenMouseEvent_m_screenX, core->doubleToAtom(screenX));
  storeSlot(self, slot::ScreenMouseEvent_m_screenY, core->doubleToAtom(screenY));
  return kAtomUndefined;
}

// The copy gets what the constructor accepts. A relatedObject, delta, clickCount or local point
// that the original acquired later is not carried over: an original with delta 3 gives a copy with
// delta 0.
ScriptObject* Methods::ScreenMouseEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  // The modifiers and buttonDown are kept in MouseEvent's slots and read here through its getters,
  // so an overridden getter decides what the copy gets. MouseEvent_clone reads the slots directly
  // and bypasses such an override.
  return newEventOf(
      env, mn::ScreenMouseEvent, b,
      {getNamed(env, mn::ScreenMouseEvent_get_screenX, self),
       getNamed(env, mn::ScreenMouseEvent_get_screenY, self), getNamed(env, mn::MouseEvent_get_ctrlKey, self),
       getNamed(env, mn::MouseEvent_get_altKey, self), getNamed(env, mn::MouseEvent_get_shiftKey, self),
       getNamed(env, mn::MouseEvent_get_buttonDown, self), getNamed(env, mn::MouseEvent_get_commandKey, self),
       getNamed(env, mn::MouseEvent_get_controlKey, self)});
}

// No eventPhase in this text.
String* Methods::ScreenMouseEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(
      env, self,
      {str::ScreenMouseEvent, str::type, str::bubbles, str::cancelable, str::screenX, str::screenY,
       str::ctrlKey, str::altKey, str::shiftKey, str::buttonDown, str::commandKey, str::controlKey});
}

// ---- NativeDragEvent ----

// buttonDown is false for a drop or a completed drag, true for any other
// type; ctrlKey is never set here, whatever the modifiers say.
Atom Methods::NativeDragEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                                   AotBool cancelable, double localX, double localY,
                                   ScriptObject* relatedObject, ScriptObject* clipboard,
                                   ScriptObject* allowedActions, String* dropAction, AotBool controlKey,
                                   AotBool altKey, AotBool shiftKey, AotBool commandKey) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // The base gets its arguments up to relatedObject and takes its defaults for the rest. It stores
  // those in the modifier and buttonDown slots, so the writes below must come after this call or
  // they would be overwritten.
  constructSuper(env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable),
                       core->doubleToAtom(localX), core->doubleToAtom(localY), objectAtom(relatedObject)});
  ScriptObject* dragClass = builtin::definitionByName(env, mn::NativeDragEvent);
  auto isType = [&](uint32_t constant) {
    // atomEquals compares strings by their text and answers with an atom, hence the test against
    // kTrueAtom. A null type equals neither constant and so counts as not ended.
    return atomEquals(core, stringAtom(type), aotGetPropertyAtom(env, constant, dragClass)) == kTrueAtom;
  };
  const bool ended = isType(mn::NativeDragEvent_static_NATIVE_DRAG_DROP) ||
                     isType(mn::NativeDragEvent_static_NATIVE_DRAG_COMPLETE);
  // buttonDown lives in a slot of MouseEvent, so it is set by name. A type equal to
  // NATIVE_DRAG_COMPLETE gives 0, and no constructor parameter can change that.
  aotSetPropertyBoolean(env, mn::MouseEvent_get_buttonDown, self, ended ? 0 : 1);
  storeSlot(self, slot::NativeDragEvent_clipboard, objectAtom(clipboard));
  storeSlot(self, slot::NativeDragEvent_allowedActions, objectAtom(allowedActions));
  storeSlot(self, slot::NativeDragEvent_dropAction, stringAtom(dropAction));
  // These replace the defaults that the base constructor stored. Being property writes, they can
  // run a subclass's override while this constructor is still at work.
  aotSetPropertyBoolean(env, mn::MouseEvent_get_controlKey, self, controlKey);
  aotSetPropertyBoolean(env, mn::MouseEvent_get_altKey, self, altKey);
  aotSetPropertyBoolean(env, mn::MouseEvent_get_shiftKey, self, shiftKey);
  aotSetPropertyBoolean(env, mn::MouseEvent_get_commandKey, self, commandKey);
  return kAtomUndefined;
}

// buttonDown is not passed: the copy computes it from its type.
ScriptObject* Methods::NativeDragEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  // The ten values keep this constructor's own order, in which controlKey comes before altKey; in
  // MouseEvent's it comes near the end. The copy shares the clipboard and allowedActions objects
  // with the original. A buttonDown or ctrlKey changed on the original after construction is not
  // carried over.
  return newEventOf(
      env, mn::NativeDragEvent, b,
      {getNamed(env, mn::MouseEvent_get_localX, self), getNamed(env, mn::MouseEvent_get_localY, self),
       getNamed(env, mn::MouseEvent_get_relatedObject, self), slotAtom(self, slot::NativeDragEvent_clipboard),
       slotAtom(self, slot::NativeDragEvent_allowedActions), slotAtom(self, slot::NativeDragEvent_dropAction),
       getNamed(env, mn::MouseEvent_get_controlKey, self), getNamed(env, mn::MouseEvent_get_altKey, self),
       getNamed(env, mn::MouseEvent_get_shiftKey, self), getNamed(env, mn::MouseEvent_get_commandKey, self)});
}

// No eventPhase in this text.
String* Methods::NativeDragEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::NativeDragEvent, str::type, str::bubbles, str::cancelable, str::localX, str::localY,
                    str::stageX, str::stageY, str::relatedObject, str::clipboard, str::allowedActions,
                    str::dropAction, str::controlKey, str::altKey, str::shiftKey, str::commandKey});
}

// ---- TouchEvent ----

// The sizes and the pressure hold NaN until stored; the x size is the
// eighth parameter though its slot follows the y size's.
Atom Methods::TouchEvent_ctor(MethodEnv* env, ScriptObject* self, String* type, AotBool bubbles,
                              AotBool cancelable, int32_t touchPointID, AotBool isPrimaryTouchPoint,
                              double localX, double localY, double sizeX, double sizeY, double pressure,
                              ScriptObject* relatedObject, AotBool ctrlKey, AotBool altKey, AotBool shiftKey,
                              AotBool commandKey, AotBool controlKey) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  constructSuper(env, {self->asAtom(), stringAtom(type), flagAtom(bubbles), flagAtom(cancelable)});
  storeSlot(self, slot::TouchEvent_m_touchPointID, core->intToAtom(touchPointID));
  storeSlot(self, slot::TouchEvent_m_isPrimaryTouchPoint, flagAtom(isPrimaryTouchPoint));
  // These two writes go by name and can raise. At that point the id and the primary flag are
  // stored, while the sizes, the pressure and what follows still have their initial values.
  aotInitPropertyNumber(env, mn::TouchEvent_get_localX, self, localX);
  aotInitPropertyNumber(env, mn::TouchEvent_get_localY, self, localY);
  // Sizes and pressure are stored as given, with no range check here: a pressure of 1.5 stays 1.5.
  storeSlot(self, slot::TouchEvent_m_sizeX, core->doubleToAtom(sizeX));
  storeSlot(self, slot::TouchEvent_m_sizeY, core->doubleToAtom(sizeY));
  storeSlot(self, slot::TouchEvent_m_pressure, core->doubleToAtom(pressure));
  storeSlot(self, slot::TouchEvent_m_relatedObject, objectAtom(relatedObject));
  storeSlot(self, slot::TouchEvent_m_ctrlKey, flagAtom(ctrlKey));
  storeSlot(self, slot::TouchEvent_m_altKey, flagAtom(altKey));
  storeSlot(self, slot::TouchEvent_m_shiftKey, flagAtom(shiftKey));
  storeSlot(self, slot::TouchEvent_m_commandKey, flagAtom(commandKey));
  storeSlot(self, slot::TouchEvent_m_controlKey, flagAtom(controlKey));
  return kAtomUndefined;
}

ScriptObject* Methods::TouchEvent_clone(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const EventBasics b = basicsOf(env, self);
  // The thirteen values keep the constructor's order, with sizeX before sizeY whatever the order
  // of their slots. Of these, the local point is read by name because it has no slot; for the
  // others a getter overridden in a subclass is not consulted. relatedObject is shared with the
  // original.
  return newEventOf(
      env, mn::TouchEvent, b,
      {slotAtom(self, slot::TouchEvent_m_touchPointID),
       slotAtom(self, slot::TouchEvent_m_isPrimaryTouchPoint), getNamed(env, mn::TouchEvent_get_localX, self),
       getNamed(env, mn::TouchEvent_get_localY, self), slotAtom(self, slot::TouchEvent_m_sizeX),
       slotAtom(self, slot::TouchEvent_m_sizeY), slotAtom(self, slot::TouchEvent_m_pressure),
       slotAtom(self, slot::TouchEvent_m_relatedObject), slotAtom(self, slot::TouchEvent_m_ctrlKey),
       slotAtom(self, slot::TouchEvent_m_altKey), slotAtom(self, slot::TouchEvent_m_shiftKey),
       slotAtom(self, slot::TouchEvent_m_commandKey), slotAtom(self, slot::TouchEvent_m_controlKey)});
}

// eventPhase is in this text, as in MouseEvent's. A field added to the class appears in the text
// once its name is added here.
String* Methods::TouchEvent_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return formatted(env, self,
                   {str::TouchEvent,
                    str::type,
                    str::bubbles,
                    str::cancelable,
                    str::eventPhase,
                    str::touchPointID,
                    str::isPrimaryTouchPoint,
                    str::localX,
                    str::localY,
                    str::stageX,
                    str::stageY,
                    str::sizeX,
                    str::sizeY,
                    str::pressure,
                    str::relatedObject,
                    str::ctrlKey,
                    str::altKey,
                    str::shiftKey,
                    str::commandKey,
                    str::controlKey});
}

double Methods::TouchEvent_get_stageX(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The local names and the conversion are TouchEvent's own; MouseEvent's names refer to members
  // of another class.
  return stageCoordinateOf(env, self, mn::TouchEvent_get_localX, mn::TouchEvent_get_localY,
                           mn::TouchEvent_getStageX);
}

// localX is tested as well: localX NaN with localY 20 gives NaN, and the native is not called.
double Methods::TouchEvent_get_stageY(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return stageCoordinateOf(env, self, mn::TouchEvent_get_localX, mn::TouchEvent_get_localY,
                           mn::TouchEvent_getStageY);
}

}  // namespace velmora::abc::player
