// The compiled members of pz.controls.BaseButton: the mouse state ("up",
// "over", "down") that the button's own pointer listeners request, the lock
// that only records requests while it is on, the "buttonDown" press with
// its repeat on the press timer (the repeat delay first, then the repeat
// interval), and the skin of the state (selected, enabled, mouse state)
// made from its style and sized to the button.
//
// Invariants: the skin is always child 0; every listener the button
// registers is weak; a press ends (the timer reset) on rollOver, mouseUp,
// rollOut, a tick with auto-repeat off, and when the button leaves the
// stage, since a removed button that is held never sees its release.
#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app {

namespace {

using namespace components;
using Kind = StyleDefault::Kind;

constexpr StyleDefault kBaseButtonStyles[] = {
    PLUMO_BUTTON_STATES(PLUMO_STATE_STYLE, Button, Skin),
    PLUMO_FOCUS_RECT_UNSET,
    {str::repeatDelay, Kind::kInt, 500},
    {str::repeatInterval, Kind::kInt, 35},
};

// The pointer events the button follows: the state each requests and
// whether it begins a press or ends one.
struct PointerRule {
  uint32_t type;
  uint32_t state;
  bool press;
};
constexpr PointerRule kPointerRules[] = {
    {str::mouseDownType, str::down, true},
    {str::rollOverType, str::over, false},
    {str::mouseUpType, str::over, false},
    {str::rollOutType, str::up, false},
};

ScriptObject* pressTimerOf(ScriptObject* self) { return objectSlot(self, slot::BaseButton_pressTimer); }

void requestState(MethodEnv* env, ScriptObject* self, String* state) {
  callVoid(env, mn::BaseButton_setMouseState, self, state);
}

// The style taken as a Number for the timer's delay, which refuses what
// is out of its range with RangeError 2066.
void setTimerDelay(MethodEnv* env, ScriptObject* self, uint32_t style) {
  const double delay = atomToNumber(styleValue(env, self, blockString(env, style)));
  aotSetPropertyNumber(env, mn::delay, pressTimerOf(self), delay);
}

}  // namespace

Atom Methods::BaseButton_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return storeDefaultStyles(env, self, slot::BaseButton_static_defaultStyles, kBaseButtonStyles);
}

Atom Methods::BaseButton_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, self);
  aotSetPropertyBoolean(env, mn::buttonMode, self, AotBool(1));
  aotSetPropertyBoolean(env, mn::mouseChildren, self, AotBool(0));
  aotSetPropertyBoolean(env, mn::useHandCursor, self, AotBool(0));
  callVoid(env, mn::BaseButton_setupMouseEvents, self);
  requestState(env, self, blockString(env, str::up));
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, double, int32_t>();
  const Atom owner = builtin::findDefinition(env, mn::plumoTimer);
  ScriptObject* timer =
      aotConstructProperty(env, mn::plumoTimer, kSig, aotValues<kSig>(owner, 1.0, int32_t(0)).data());
  storeSlot(self, slot::BaseButton_pressTimer, timer->asAtom());
  listen(env, timer, str::timerType, boundMethod(env, self, mn::BaseButton_buttonDown), true);
  return kAtomUndefined;
}

// ---- properties ----

AotBool Methods::BaseButton_get_enabled(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return AotBool(atomToBoolean(superGet(env, self, mn::UIComponent_get_enabled)));
}

// A disabled button takes no pointer events at all.
void Methods::BaseButton_set_enabled(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  superSet(env, self, mn::UIComponent_get_enabled, value ? kTrueAtom : kFalseAtom);
  aotSetPropertyBoolean(env, mn::mouseEnabled, self, value);
}

void Methods::BaseButton_set_selected(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (atomToBoolean(slotOf(self, slot::BaseButton__selected)) == bool(value)) return;
  storeSlot(self, slot::BaseButton__selected, value ? kTrueAtom : kFalseAtom);
  invalidateKind(env, self, str::state);
}

// Unlocking applies the last state requested while locked; locking keeps
// the current one, so an unlock with no request between changes nothing.
// A button unlocked without a lock has recorded no state and shows "up".
void Methods::BaseButton_set_mouseStateLocked(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::BaseButton__mouseStateLocked, value ? kTrueAtom : kFalseAtom);
  if (value) {
    storeSlot(self, slot::BaseButton_unlockedMouseState, slotOf(self, slot::BaseButton_mouseState));
    return;
  }
  String* recorded = builtin::stringOrNull(env, slotOf(self, slot::BaseButton_unlockedMouseState));
  requestState(env, self, recorded ? recorded : blockString(env, str::up));
}

void Methods::BaseButton_setMouseState(MethodEnv* env, ScriptObject* self, String* state) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom value = state ? state->asAtom() : kNullStringAtom;
  if (atomToBoolean(slotOf(self, slot::BaseButton__mouseStateLocked))) {
    storeSlot(self, slot::BaseButton_unlockedMouseState, value);
    return;
  }
  String* current = builtin::stringOrNull(env, slotOf(self, slot::BaseButton_mouseState));
  if (current == state || (current && state && current->equals(state))) return;
  storeSlot(self, slot::BaseButton_mouseState, value);
  invalidateKind(env, self, str::state);
}

// ---- pointer and press ----

void Methods::BaseButton_setupMouseEvents(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  for (const PointerRule& rule : kPointerRules)
    listen(env, self, rule.type, boundMethod(env, self, mn::BaseButton_mouseEventHandler), true);
  listen(env, self, str::removedFromStageType, boundMethod(env, self, mn::BaseButton_removedFromStageHandler),
         true);
}

// The state first, then the press; the type is read afresh for each rule.
void Methods::BaseButton_mouseEventHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  for (const PointerRule& rule : kPointerRules) {
    String* type = builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::type, event));
    if (!type || !type->equals(blockString(env, rule.type))) continue;
    requestState(env, self, blockString(env, rule.state));
    callVoid(env, rule.press ? mn::BaseButton_startPress : mn::BaseButton_endPress, self);
    return;
  }
}

// A refused delay raises before the event, so that press sends nothing.
void Methods::BaseButton_startPress(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (atomToBoolean(slotOf(self, slot::BaseButton__autoRepeat))) {
    setTimerDelay(env, self, str::repeatDelay);
    callVoid(env, mn::start, pressTimerOf(self));
  }
  dispatchComponentEvent(env, self, str::buttonDownType, true);
}

// The first tick of a hold moves the running timer to the repeat interval
// (a delay set on a running timer restarts it).
void Methods::BaseButton_buttonDown(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!atomToBoolean(slotOf(self, slot::BaseButton__autoRepeat))) {
    callVoid(env, mn::BaseButton_endPress, self);
    return;
  }
  if (aotGetPropertyInt(env, mn::currentCount, pressTimerOf(self)) == 1)
    setTimerDelay(env, self, str::repeatInterval);
  dispatchComponentEvent(env, self, str::buttonDownType, true);
}

void Methods::BaseButton_endPress(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::reset, pressTimerOf(self));
}

void Methods::BaseButton_removedFromStageHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::BaseButton_endPress, self);
}

// ---- drawing ----

void Methods::BaseButton_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isInvalid(env, self, str::styles, str::state)) {
    callVoid(env, mn::BaseButton_drawBackground, self);
    callVoid(env, mn::UIComponent_invalidate, self, blockString(env, str::size), AotBool(0));
  }
  if (isInvalid(env, self, str::size)) callVoid(env, mn::BaseButton_drawLayout, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_draw, self);
}

// A style that gives no display object leaves the old skin in place: the
// new null one is refused by addChildAt (2007) before the old one goes.
void Methods::BaseButton_drawBackground(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* old = objectSlot(self, slot::BaseButton_background);
  String* style = stateStyleName(env, self, str::skinSuffix);
  ScriptObject* skin = displayObjectInstance(env, self, styleValue(env, self, style));
  storeSlot(self, slot::BaseButton_background, skin ? skin->asAtom() : kNullObjectAtom);
  addChildAt(env, self, skin, 0);
  if (old && old != skin) removeChild(env, self, old);
}

void Methods::BaseButton_drawLayout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* skin = objectSlot(self, slot::BaseButton_background);
  if (!skin) aotThrowNullReceiver(env);
  aotSetPropertyNumber(env, mn::UIComponent_get_width, skin,
                       aotGetPropertyNumber(env, mn::UIComponent_get_width, self));
  aotSetPropertyNumber(env, mn::UIComponent_get_height, skin,
                       aotGetPropertyNumber(env, mn::UIComponent_get_height, self));
}

Atom Methods::BaseButton_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return slotOf(self, slot::BaseButton_static_defaultStyles);
}

}  // namespace velmora::abc::app
