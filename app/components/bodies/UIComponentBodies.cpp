// The compiled members of pz.core.UIComponent: construction (the placed
// symbol measured unrotated and taken at a display scale of 1), the
// invalidation flags with the deferred draw on the stage's render event,
// size, position and scale against the size measured at construction,
// visibility and the enabled state with their events, the instance and
// shared style tables, the per-stage focus-manager registry that components
// join on arrival and leave on removal, and the plain focus and
// accessibility hooks.
//
// Invariant: members that a subclass may override (configUI, setSize, draw,
// invalidate, width, height, the handlers) are reached by name through the
// instance; the display object's own geometry is reached past the overrides
// as a super access.
#include <cmath>
#include <vector>

#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodEnvAccess.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app {

namespace {

using namespace components;

// The call-later flag, the default styles and the focus registries are slots of the class object,
// shared by every component; instance methods fetch them through here.
ScriptObject* classObject(MethodEnv* env) { return builtin::definitionByName(env, mn::UIComponent); }

Atom newPlainObject(MethodEnv* env) { return aotNewObject(env, 0, nullptr); }

// Null while the component is off the stage, whether the property reads as null or undefined.
// Callers use that to choose between acting now and waiting.
ScriptObject* stageOf(MethodEnv* env, ScriptObject* self) {
  const Atom stage = aotGetPropertyAtom(env, mn::stage, self);
  return atomIsObject(stage) && !atomIsNull(stage) ? static_cast<ScriptObject*>(atomPtr(stage)) : nullptr;
}

// The dispatcher waits on the stage's render event and asks for one.
void awaitRender(MethodEnv* env, ScriptObject* self, ScriptObject* stage) {
  listen(env, stage, str::renderType, boundMethod(env, self, mn::UIComponent_callLaterDispatcher), true);
  // A render event is sent only after the stage has been invalidated, so the listener by itself
  // would wait without end.
  callVoid(env, mn::invalidate, stage);
}
// The same dispatcher serves both waits and tells them apart by the event's type. On arrival it
// does not run the queue but goes on to wait for a render event.
void awaitStage(MethodEnv* env, ScriptObject* self) {
  listen(env, self, str::addedToStageType, boundMethod(env, self, mn::UIComponent_callLaterDispatcher), true);
}

// isOurFocus of the event's target, taken as a display object (null when
// it is none).
bool ownFocusEvent(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  const Atom target = aotGetPropertyAtom(env, mn::target, event);
  ScriptObject* shown = isInstanceOf(env, target, mn::plumoDisplayObject) ? asObject(target) : nullptr;
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, ScriptObject*>();
  // Asked by name, so a subclass that keeps its focus in an inner object can widen the answer for
  // both focus handlers.
  return aotCallPropertyBoolean(env, mn::UIComponent_isOurFocus, self, kSig,
                                aotValues<kSig>(self, shown).data()) == 1;
}

// new TextFormat("_sans", 11, color, false, false, false, "", "", "left", 0,
// 0, 0, 0): the class's global object, then thirteen untyped values, in a
// nibble string.
Atom newTextFormat(MethodEnv* env, uint32_t color) {
  AvmCore* core = env->core();
  const Atom empty = core->internLatin1("")->asAtom();
  const Atom zero = core->intToAtom(0);
  const Atom arguments[] = {blockString(env, str::_sans)->asAtom(),
                            core->intToAtom(11),
                            core->uintToAtom(color),
                            kFalseAtom,
                            kFalseAtom,
                            kFalseAtom,
                            empty,
                            empty,
                            blockString(env, str::left)->asAtom(),
                            zero,
                            zero,
                            zero,
                            zero};
  AotWord values[14];
  // One nibble per value, so the fourteen values fill seven of the eight bytes. A further argument
  // needs a larger values array as well as room here.
  uint8_t sig[8] = {};
  uint32_t count = 0;
  const auto put = [&](Atom value, AotTypeCode code) {
    // Even positions take the high nibble and odd ones the low: value 0 goes to the top of byte 0,
    // value 1 to its bottom, and value 13 to the bottom of byte 6.
    sig[count / 2] |= count % 2 ? uint8_t(code) : uint8_t(uint8_t(code) << 4);
    values[count++] = AotNativeValue<Atom>::toWord(value);
  };
  // The receiver must come first and is typed as an object; the constructor's arguments follow in
  // their declared order as untyped values.
  put(builtin::findDefinition(env, mn::plumoTextFormat), AotTypeCode::kObject);
  for (const Atom value : arguments) put(value, AotTypeCode::kAny);
  return aotConstructPropertyLongSig(env, mn::plumoTextFormat, sig, values)->asAtom();
}

// The table's entry under the name (a plain object keyed by interned names).
Atom entryOf(MethodEnv* env, ScriptObject* table, String* name) {
  // A missing table and a missing name both read as undefined, so callers need no test of their
  // own for the table.
  return table ? table->getAtomProperty(keyOf(env, name)) : kAtomUndefined;
}

}  // namespace

// ---- construction ----

Atom Methods::UIComponent_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::UIComponent_static_inCallLaterPhase, kFalseAtom);
  ScriptObject* styles = static_cast<ScriptObject*>(atomPtr(newPlainObject(env)));
  const auto put = [&](uint32_t name, Atom value) {
    // Keys are stored as interned strings because the lookups intern the name too; a key stored
    // otherwise could be missed.
    styles->setAtomProperty(core->internString(blockString(env, name))->asAtom(), value);
  };
  put(str::focusRectSkin, blockString(env, str::focusRectSkin)->asAtom());
  put(str::focusRectPadding, core->intToAtom(2));
  put(str::textFormat, newTextFormat(env, 0));
  put(str::disabledTextFormat, newTextFormat(env, 0x999999));
  put(str::defaultTextFormat, newTextFormat(env, 0));
  put(str::defaultDisabledTextFormat, newTextFormat(env, 0x999999));
  storeSlot(self, slot::UIComponent_static_defaultStyles, styles->asAtom());
  // The first registry maps a stage, or any object given a manager of its own, to its manager. The
  // second maps each manager to the set of components using it.
  storeSlot(self, slot::UIComponent_static_focusManagers, newDictionary(env, true));
  storeSlot(self, slot::UIComponent_static_focusManagerUsers, newDictionary(env, true));
  return kAtomUndefined;
}

Atom Methods::UIComponent_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, self);
  // The tables must exist before configUI runs. It sets the size, which flags an invalidation and
  // queues a draw, and both steps silently skip a table that is not there.
  storeSlot(self, slot::UIComponent_instanceStyles, newPlainObject(env));
  storeSlot(self, slot::UIComponent_sharedStyles, newPlainObject(env));
  storeSlot(self, slot::UIComponent_invalidHash, newPlainObject(env));
  storeSlot(self, slot::UIComponent_callLaterMethods, newDictionary(env, false));
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::StyleManager_static_registerInstance,
                                                builtin::definitionByName(env, mn::StyleManager), self);
  // Called by name, so a subclass's override runs here, before its own constructor body has
  // continued past the super call. It must not count on fields set there.
  callVoid(env, mn::UIComponent_configUI, self);
  // Flags everything, so that the first draw treats size, styles and state as changed whatever
  // configUI flagged.
  invalidateKind(env, self, str::all);
  const bool focusComponent =
      aotIsTypeObject(env, self, builtin::definitionByName(env, mn::IFocusManagerComponent)->asAtom()) == 1;
  aotSetPropertyBoolean(env, mn::tabEnabled, self, AotBool(focusComponent));
  aotSetPropertyAtom(env, mn::focusRect, self, kFalseAtom);
  // Read back through the property instead of reusing the flag above, so an override of tabEnabled
  // decides whether the focus and key listeners are attached.
  if (aotGetPropertyBoolean(env, mn::tabEnabled, self) == 1) {
    listen(env, self, str::focusInType, boundMethod(env, self, mn::UIComponent_focusInHandler), false);
    listen(env, self, str::focusOutType, boundMethod(env, self, mn::UIComponent_focusOutHandler), false);
    listen(env, self, str::keyDownType, boundMethod(env, self, mn::UIComponent_keyDownHandler), false);
    listen(env, self, str::keyUpType, boundMethod(env, self, mn::UIComponent_keyUpHandler), false);
  }
  // Runs after the component is configured. On a stage it joins a manager at once; otherwise it
  // only leaves listeners behind.
  callVoid(env, mn::UIComponent_initializeFocusManager, self);
  listen(env, self, str::enterFrameType, boundMethod(env, self, mn::UIComponent_hookAccessibility), true);
  return kAtomUndefined;
}

// The placed symbol measured unrotated under its scale, then taken at
// scale 1 and whole pixels; the symbol's avatar child is removed.
void Methods::UIComponent_configUI(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  const AotBool preview =
      aotCallPropertyBoolean(env, mn::UIComponent_checkLivePreview, self, aotSignatureOf<ScriptObject*>(),
                             aotValues<aotSignatureOf<ScriptObject*>()>(self).data());
  storeSlot(self, slot::UIComponent_isLivePreview, preview ? kTrueAtom : kFalseAtom);
  // Width and height are those of the bounding box, so a rotation would distort them: a symbol of
  // 100 by 20 turned by 90 degrees measures 20 by 100. The angle is put back once size and
  // position are set.
  const Atom rotation = superGet(env, self, mn::rotation);
  superSet(env, self, mn::rotation, core->intToAtom(0));
  // Read past the overrides, because the component's own size slots are not filled until setSize
  // below.
  const double w = atomToNumber(superGet(env, self, mn::UIComponent_get_width));
  const double h = atomToNumber(superGet(env, self, mn::UIComponent_get_height));
  // Must follow the measuring. A symbol 100 wide placed at scale 2 measures 200; at scale 1 the
  // component then carries those 200 as its width, and its scaleX reads 200 / 200 = 1.
  superSet(env, self, mn::UIComponent_get_scaleY, core->intToAtom(1));
  superSet(env, self, mn::UIComponent_get_scaleX, core->intToAtom(1));
  callVoid(env, mn::UIComponent_setSize, self, w, h);
  // The position is read from the display object for the same reason: move is what fills the
  // position slots.
  callVoid(env, mn::UIComponent_move, self, atomToNumber(superGet(env, self, mn::UIComponent_get_x)),
           atomToNumber(superGet(env, self, mn::UIComponent_get_y)));
  superSet(env, self, mn::rotation, rotation);
  // Stored only now, so a setSize or move override that runs during configuration cannot yet rely
  // on the start size, nor on the scale getters that divide by it.
  storeNumber(env, self, slot::UIComponent_startWidth, w);
  storeNumber(env, self, slot::UIComponent_startHeight, h);
  // Only the child at index 0 is taken out; further children of the symbol stay.
  if (aotGetPropertyInt(env, mn::numChildren, self) > 0) {
    constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, int32_t>();
    aotCallPropertyAtom(env, mn::removeChildAt, self, kSig, aotValues<kSig>(self, int32_t(0)).data());
  }
}

// Whether the parent is a design tool's preview container; a parent whose
// class name cannot be taken is none.
AotBool Methods::UIComponent_checkLivePreview(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom parent = aotGetPropertyAtom(env, mn::parent, self);
  if (absent(parent)) return 0;
  // The object that holds the global function is needed as the receiver of the call. When it
  // cannot be found, the answer is that there is no preview.
  const Atom functions = builtin::findDefinition(env, mn::plumoGetQualifiedClassName);
  if (!atomIsObject(functions) || atomIsNull(functions)) return 0;
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom>();
  String* name = aotCallPropertyString(
      env, mn::plumoGetQualifiedClassName, static_cast<ScriptObject*>(atomPtr(functions)), kSig,
      aotValues<kSig>(static_cast<ScriptObject*>(atomPtr(functions)), parent).data());
  // The whole qualified name must match, so a subclass of the container does not count.
  return AotBool(name && name->equals(blockString(env, str::previewHostName)));
}

void Methods::UIComponent_set_componentInspectorSetting(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Stored before the hook runs, so the hook already sees the new setting. Setting true calls the
  // before hook and false the after hook, even when the value has not changed.
  storeSlot(self, slot::UIComponent__inspector, value ? kTrueAtom : kFalseAtom);
  callVoid(env, value ? mn::UIComponent_beforeComponentParameters : mn::UIComponent_afterComponentParameters,
           self);
}

// This hook and the next are empty on purpose of the setter's call by name: a subclass overrides
// them to act around a batch of parameter changes.
void Methods::UIComponent_beforeComponentParameters(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::UIComponent_afterComponentParameters(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

// ---- invalidation and deferred drawing ----

void Methods::UIComponent_invalidate(MethodEnv* env, ScriptObject* self, String* property,
                                     AotBool callLater) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The kind is flagged even when no deferred draw is wanted; validateNow relies on that to flag
  // everything and then draw by itself.
  if (ScriptObject* flags = objectSlot(self, slot::UIComponent_invalidHash))
    flags->setAtomProperty(keyOf(env, property), kTrueAtom);
  if (!callLater) return;
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, ScriptObject*>();
  // The queue is keyed by function, so any number of invalidations before the next render lead to
  // one draw. The method is taken by name, which queues the subclass's draw.
  aotCallPropertyVoid(env, mn::UIComponent_callLater, self, kSig,
                      aotValues<kSig>(self, boundMethod(env, self, mn::UIComponent_draw)).data());
}

// "all" answers every query; the further kinds are taken from the end.
AotBool Methods::UIComponent_isInvalid(MethodEnv* env, ScriptObject* self, String* property,
                                       ArrayObject* properties) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* flags = objectSlot(self, slot::UIComponent_invalidHash);
  // Without a flag table nothing counts as invalid, not even the kind that stands for all.
  if (!flags) return 0;
  const auto flagged = [&](String* kind) { return atomToBoolean(flags->getAtomProperty(keyOf(env, kind))); };
  if (flagged(property) || flagged(blockString(env, str::all))) return 1;
  while (properties && properties->getLength() > 0) {
    // Popping shortens the array that was passed in, so a caller cannot use it again for a second
    // query.
    const Atom kind = properties->pop();
    if (atomToBoolean(
            flags->getAtomProperty(env->core()->internString(atomToString(env->core(), kind))->asAtom())))
      return 1;
  }
  return 0;
}

void Methods::UIComponent_validate(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A new table replaces the old one, which drops every flag at once. A draw must therefore read
  // its flags before this, and a kind flagged during the draw but before this call is lost.
  storeSlot(self, slot::UIComponent_invalidHash, newPlainObject(env));
}

// The focus rectangle follows a size or style change while it is shown.
void Methods::UIComponent_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // True for a size change, a style change or a full invalidation. It is read before validate at
  // the end clears the flags.
  const bool changed = isInvalid(env, self, str::size, str::styles);
  if (changed && atomToBoolean(slotOf(self, slot::UIComponent_isFocused))) {
    const Atom manager = aotGetPropertyAtom(env, mn::UIComponent_get_focusManager, self);
    // The manager can turn its indicator off while the component keeps the focus; the rectangle is
    // then not drawn anew.
    if (!absent(manager) && atomToBoolean(aotGetPropertyAtomOnAtom(env, mn::showFocusIndicator, manager)))
      callVoid(env, mn::UIComponent_drawFocus, self, AotBool(1));
  }
  callVoid(env, mn::UIComponent_validate, self);
}

void Methods::UIComponent_validateNow(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Passing 0 keeps this from queuing a second draw. One that was queued earlier stays in the
  // queue and still runs at the next render.
  callVoid(env, mn::UIComponent_invalidate, self, blockString(env, str::all), AotBool(0));
  callVoid(env, mn::UIComponent_draw, self);
}

// Draws at once with whatever flags are set, unlike validateNow, which first marks everything as
// changed.
void Methods::UIComponent_drawNow(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::UIComponent_draw, self);
}

void Methods::UIComponent_callLater(MethodEnv* env, ScriptObject* self, ScriptObject* fn) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The flag is shared by the class, so while one component's queue runs, requests from every
  // component are dropped. An invalidation made inside a deferred draw sets its flag but brings no
  // draw of its own.
  if (atomToBoolean(slotOf(classObject(env), slot::UIComponent_static_inCallLaterPhase))) return;
  if (ScriptObject* queue = objectSlot(self, slot::UIComponent_callLaterMethods))
    queue->setAtomProperty(fn ? fn->asAtom() : kNullObjectAtom, kTrueAtom);
  // Off the stage no render event can be asked for, so the request stays queued until the
  // component is added.
  if (ScriptObject* stage = stageOf(env, self)) awaitRender(env, self, stage);
  else awaitStage(env, self);
}

// The queue runs over a snapshot of its keys, each deleted after its call;
// the phase flag is cleared on every way out, a throwing call included, so
// later requests of every component are not all dropped.
void Methods::UIComponent_callLaterDispatcher(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* dispatcher = boundMethod(env, self, mn::UIComponent_callLaterDispatcher);
  String* type = builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::type, event));
  if (type && type->equals(blockString(env, str::addedToStageType))) {
    // The arrival listener has done its work and is removed, so that adding the component again
    // later does not start another wait by itself.
    unlisten(env, self, str::addedToStageType, dispatcher);
    if (ScriptObject* stage = stageOf(env, self)) awaitRender(env, self, stage);
    return;
  }
  const Atom target = aotGetPropertyAtom(env, mn::target, event);
  // Removed from the event's target, the stage that was listened to, because the component may
  // have left that stage and can no longer name it.
  if (atomIsObject(target) && !atomIsNull(target))
    unlisten(env, static_cast<ScriptObject*>(atomPtr(target)), str::renderType, dispatcher);
  // The component left the stage between the request and the render. The queue is kept and the
  // wait starts over with the next arrival.
  if (!stageOf(env, self)) {
    awaitStage(env, self);
    return;
  }
  ScriptObject* queue = objectSlot(self, slot::UIComponent_callLaterMethods);
  if (!queue) return;
  ArrayObject* keys = env->toplevel()->arrayClass()->newArray(0);
  for (int32_t i = queue->nextNameIndex(0); i > 0; i = queue->nextNameIndex(i)) {
    const Atom key = queue->nextName(i);
    keys->push(&key, 1);
  }
  ScriptObject* owner = classObject(env);
  // The destructor does the clearing, so an early exit cannot leave the flag set.
  struct PhaseGuard {
    ScriptObject* owner;
    ~PhaseGuard() { storeSlot(owner, slot::UIComponent_static_inCallLaterPhase, kFalseAtom); }
  } guard{owner};
  storeSlot(owner, slot::UIComponent_static_inCallLaterPhase, kTrueAtom);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom>();
  const uint32_t count = keys->getLength();
  for (uint32_t i = 0; i < count; ++i) {
    const Atom key = keys->getUintProperty(i);
    aotCallValueAlt(env, key, kSig, aotValues<kSig>(kAtomUndefined).data());
    // Deleted only after the call returns. If a function throws, it and those behind it stay
    // queued and run when a later request brings the dispatcher back.
    queue->deleteAtomProperty(key);
  }
}

// ---- size, position, visibility, enabled state ----

void Methods::UIComponent_set_enabled(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Setting the same value again is ignored, so it causes no redraw.
  if (atomToBoolean(slotOf(self, slot::UIComponent__enabled)) == bool(value)) return;
  storeSlot(self, slot::UIComponent__enabled, value ? kTrueAtom : kFalseAtom);
  invalidateKind(env, self, str::state);
}

void Methods::UIComponent_setSize(MethodEnv* env, ScriptObject* self, double width, double height) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Both slots are filled before the event goes out, so a resize listener reads the new size.
  // Calling this with the current size still invalidates and sends the event; only the width and
  // height setters filter that.
  storeNumber(env, self, slot::UIComponent__width, width);
  storeNumber(env, self, slot::UIComponent__height, height);
  invalidateKind(env, self, str::size);
  dispatchComponentEvent(env, self, str::resizeType, false);
}

void Methods::UIComponent_set_width(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // An unchanged width stops here, without event or redraw. NaN is unequal to itself, so it gets
  // through each time.
  if (numberSlot(self, slot::UIComponent__width) == value) return;
  // Goes through setSize by name, so a subclass has one place to react to a change of either side.
  // The other side comes from its getter, which may be overridden too.
  callVoid(env, mn::UIComponent_setSize, self, value,
           aotGetPropertyNumber(env, mn::UIComponent_get_height, self));
}

// The counterpart of the width setter, with the current width passed along unchanged.
void Methods::UIComponent_set_height(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (numberSlot(self, slot::UIComponent__height) == value) return;
  callVoid(env, mn::UIComponent_setSize, self, aotGetPropertyNumber(env, mn::UIComponent_get_width, self),
           value);
}

// Kept unrounded, shown at the nearest whole pixel, halfway going up.
void Methods::UIComponent_move(MethodEnv* env, ScriptObject* self, double x, double y) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  // The slots keep fractions so that small steps add up: four moves by 0.25 from 10 end at 11,
  // where keeping only the rounded position would stay at 10.
  storeNumber(env, self, slot::UIComponent__x, x);
  storeNumber(env, self, slot::UIComponent__y, y);
  // Adding 0.5 and taking the floor shows 10.4 at 10, 10.5 at 11 and -10.5 at -10.
  superSet(env, self, mn::UIComponent_get_x, core->doubleToAtom(std::floor(x + 0.5)));
  superSet(env, self, mn::UIComponent_get_y, core->doubleToAtom(std::floor(y + 0.5)));
  dispatchComponentEvent(env, self, str::moveType, false);
}

double Methods::UIComponent_get_x(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // NaN in the slot means that no position has been stored yet; the display object's own value
  // stands in for it.
  const double x = numberSlot(self, slot::UIComponent__x);
  return std::isnan(x) ? atomToNumber(superGet(env, self, mn::UIComponent_get_x)) : x;
}

void Methods::UIComponent_set_x(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The other coordinate is taken from its slot and not from the display: a y of 4.6, shown at 5,
  // is still 4.6 after x changes.
  callVoid(env, mn::UIComponent_move, self, value, numberSlot(self, slot::UIComponent__y));
}

double Methods::UIComponent_get_y(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double y = numberSlot(self, slot::UIComponent__y);
  return std::isnan(y) ? atomToNumber(superGet(env, self, mn::UIComponent_get_y)) : y;
}

// Also goes through move, so the rounding and the move event are the same for either coordinate.
void Methods::UIComponent_set_y(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::UIComponent_move, self, numberSlot(self, slot::UIComponent__x), value);
}

// The scale is derived, not stored: a component that started 100 wide and is now 150 wide answers
// 1.5. A start width of 0 gives infinity or NaN.
double Methods::UIComponent_get_scaleX(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return aotGetPropertyNumber(env, mn::UIComponent_get_width, self) /
         numberSlot(self, slot::UIComponent_startWidth);
}

void Methods::UIComponent_set_scaleX(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Always relative to the start width and not the current one, so setting 1.5 twice on a start
  // width of 100 gives 150 both times. The children are resized by the draw instead of being
  // stretched.
  callVoid(env, mn::UIComponent_setSize, self, numberSlot(self, slot::UIComponent_startWidth) * value,
           aotGetPropertyNumber(env, mn::UIComponent_get_height, self));
}

// Measured against the start height, and changed by any setSize just as scaleX is.
double Methods::UIComponent_get_scaleY(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return aotGetPropertyNumber(env, mn::UIComponent_get_height, self) /
         numberSlot(self, slot::UIComponent_startHeight);
}

void Methods::UIComponent_set_scaleY(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The width is passed through as it stands, so the two scales can be set independently.
  callVoid(env, mn::UIComponent_setSize, self, aotGetPropertyNumber(env, mn::UIComponent_get_width, self),
           numberSlot(self, slot::UIComponent_startHeight) * value);
}

// The display object's real scale, normally 1 after configUI, as opposed to the ratio of sizes
// that the scaleX property answers.
double Methods::UIComponent_getScaleX(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToNumber(superGet(env, self, mn::UIComponent_get_scaleX));
}

// Stretches the rendered component itself. The size slots stay as they are, and there is no resize
// event and no redraw.
void Methods::UIComponent_setScaleX(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  superSet(env, self, mn::UIComponent_get_scaleX, env->core()->doubleToAtom(value));
}

double Methods::UIComponent_getScaleY(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToNumber(superGet(env, self, mn::UIComponent_get_scaleY));
}

// Like its X counterpart, this bypasses setSize; use the scaleY property to have the component lay
// itself out anew.
void Methods::UIComponent_setScaleY(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  superSet(env, self, mn::UIComponent_get_scaleY, env->core()->doubleToAtom(value));
}

AotBool Methods::UIComponent_get_visible(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The display object's own flag is the only record of visibility; the component keeps no slot
  // for it.
  return AotBool(atomToBoolean(superGet(env, self, mn::UIComponent_get_visible)));
}

void Methods::UIComponent_set_visible(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (atomToBoolean(superGet(env, self, mn::UIComponent_get_visible)) == bool(value)) return;
  superSet(env, self, mn::UIComponent_get_visible, value ? kTrueAtom : kFalseAtom);
  // Sent after the flag has changed and only on a real change, so a listener can read the new
  // state and does not hear repeats.
  dispatchComponentEvent(env, self, value ? str::showType : str::hideType, true);
}

// ---- styles ----

void Methods::UIComponent_setStyle(MethodEnv* env, ScriptObject* self, String* style, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* table = objectSlot(self, slot::UIComponent_instanceStyles);
  // The helper's answer tells whether the entry changed; an unchanged style costs no redraw.
  if (!table || !storeChangedStyle(env, table, keyOf(env, style), value)) return;
  invalidateKind(env, self, str::styles);
}

void Methods::UIComponent_clearStyle(MethodEnv* env, ScriptObject* self, String* style) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, String*, Atom>();
  // Clearing stores null and does not delete the entry. Since null counts as absent, getStyleValue
  // then falls back to the shared style.
  aotCallPropertyVoid(env, mn::UIComponent_setStyle, self, kSig,
                      aotValues<kSig>(self, style, kNullObjectAtom).data());
}

Atom Methods::UIComponent_getStyle(MethodEnv* env, ScriptObject* self, String* style) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom value = entryOf(env, objectSlot(self, slot::UIComponent_instanceStyles), style);
  // Looks only at the instance's own styles, and turns a missing entry into null.
  return value == kAtomUndefined ? kNullObjectAtom : value;
}

void Methods::UIComponent_setSharedStyle(MethodEnv* env, ScriptObject* self, String* name, Atom style) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* table = objectSlot(self, slot::UIComponent_sharedStyles);
  if (!table || !storeChangedStyle(env, table, keyOf(env, name), style)) return;
  // A shared style matters only where the instance has none of its own. If the instance already
  // sets that name, the new shared value is stored but nothing visible changes, so no redraw is
  // asked for.
  if (absent(entryOf(env, objectSlot(self, slot::UIComponent_instanceStyles), name)))
    invalidateKind(env, self, str::styles);
}

Atom Methods::UIComponent_getStyleValue(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom value = entryOf(env, objectSlot(self, slot::UIComponent_instanceStyles), name);
  // The instance's value wins and the shared one is the fallback: with null on the instance and 2
  // shared, the answer is 2.
  if (absent(value)) value = entryOf(env, objectSlot(self, slot::UIComponent_sharedStyles), name);
  return value == kAtomUndefined ? kNullObjectAtom : value;
}

// Each map entry has the child's style name as its key and this component's style name as its
// value. An entry from "icon" to "arrowIcon" sets the child's "icon" to what this component
// resolves for "arrowIcon".
void Methods::UIComponent_copyStylesToChild(MethodEnv* env, ScriptObject* self, ScriptObject* child,
                                            Atom styleMap) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!atomIsObject(styleMap) || atomIsNull(styleMap)) return;
  ScriptObject* map = static_cast<ScriptObject*>(atomPtr(styleMap));
  AvmCore* core = env->core();
  constexpr AotTypeSignature kGet = aotSignatureOf<ScriptObject*, String*>();
  constexpr AotTypeSignature kSet = aotSignatureOf<ScriptObject*, String*, Atom>();
  for (int32_t i = map->nextNameIndex(0); i > 0; i = map->nextNameIndex(i)) {
    String* name = atomToString(core, map->nextName(i));
    String* source = atomToString(core, map->nextValue(i));
    // A style that this component lacks comes back as null and is still passed on, which clears it
    // on the child.
    const Atom value = aotCallPropertyAtom(env, mn::UIComponent_getStyleValue, self, kGet,
                                           aotValues<kGet>(self, source).data());
    aotCallPropertyVoid(env, mn::UIComponent_setStyle, child, kSet,
                        aotValues<kSet>(child, name, value).data());
  }
}

Atom Methods::UIComponent_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Answers the table itself, so a change made to the result changes the defaults for every later
  // reader.
  return slotOf(self, slot::UIComponent_static_defaultStyles);
}

// The first table giving a name a value other than null or undefined wins.
Atom Methods::UIComponent_static_mergeStyles(MethodEnv* env, ScriptObject* self, ArrayObject* list) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* merged = static_cast<ScriptObject*>(atomPtr(newPlainObject(env)));
  AvmCore* core = env->core();
  // A null list merges to an empty object, and entries that are no objects are passed over.
  const uint32_t count = list ? list->getLength() : 0;
  for (uint32_t t = 0; t < count; ++t) {
    const Atom entry = list->getUintProperty(t);
    if (!atomIsObject(entry) || atomIsNull(entry)) continue;
    ScriptObject* table = static_cast<ScriptObject*>(atomPtr(entry));
    for (int32_t i = table->nextNameIndex(0); i > 0; i = table->nextNameIndex(i)) {
      const Atom key = core->internString(atomToString(core, table->nextName(i)))->asAtom();
      // A null does not claim its name: merging tables with null, 2 and 3 under one name gives 2.
      if (!absent(merged->getAtomProperty(key))) continue;
      merged->setAtomProperty(key, table->nextValue(i));
    }
  }
  return merged->asAtom();
}

// ---- skin instances ----

// A class makes a new instance; a display object is itself, moved to 0, 0;
// anything else is a class name, looked up globally, then in the
// component's own application domain. Only display objects are answered.
ScriptObject* Methods::UIComponent_getDisplayObjectInstance(MethodEnv* env, ScriptObject* self, Atom skin) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom>();
  const auto displayObjectOrNull = [&](Atom made) {
    // The test comes after construction, so a class of another kind is still instantiated once and
    // its instance is then dropped.
    return isInstanceOf(env, made, mn::plumoDisplayObject) ? asObject(made) : nullptr;
  };
  if (isInstanceOf(env, skin, mn::Class))
    return displayObjectOrNull(aotConstructAlt(env, skin, kSig, aotValues<kSig>(skin).data()));
  if (isInstanceOf(env, skin, mn::plumoDisplayObject)) {
    ScriptObject* given = asObject(skin);
    // The object itself is handed out and not a copy. A display object has one parent, so giving
    // the same one to two components moves it from the first to the second.
    aotSetPropertyNumber(env, mn::UIComponent_get_x, given, 0);
    aotSetPropertyNumber(env, mn::UIComponent_get_y, given, 0);
    return given;
  }
  Atom definition = kNullObjectAtom;
  // A failed global lookup leads to the second one, and a failure there leaves the definition
  // null, so an unknown name ends in a null answer and not in an error.
  tryError(
      env,
      [&] {
        const Atom name = atomToString(env->core(), skin)->asAtom();
        definition = callPackageFunction(env, mn::plumoGetDefinitionByName, name);
      },
      [&](Atom) {
        tryError(
            env,
            [&] {
              definition = definitionInDomain(env, self->asAtom(), atomToString(env->core(), skin)->asAtom());
            },
            [](Atom) {});
      });
  if (absent(definition)) return nullptr;
  // This runs outside both guards, so an error thrown by the skin's constructor reaches the
  // caller.
  return displayObjectOrNull(aotConstructAlt(env, definition, kSig, aotValues<kSig>(definition).data()));
}

// ---- focus, keys and accessibility ----

// The nearest object up the parent chain with a manager of its own.
ScriptObject* Methods::UIComponent_get_focusManager(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* managers = objectSlot(classObject(env), slot::UIComponent_static_focusManagers);
  // The walk starts at the component itself and ends at the stage, whose entry serves everything
  // below it that has no nearer manager.
  for (ScriptObject* at = self; at && managers; at = asObject(aotGetPropertyAtom(env, mn::parent, at))) {
    const Atom manager = managers->getAtomProperty(at->asAtom());
    if (!absent(manager)) return asObject(manager);
  }
  return nullptr;
}

void Methods::UIComponent_set_focusManager(MethodEnv* env, ScriptObject* self, ScriptObject* f) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Setting null keeps the entry but makes it count as absent, so the lookup goes on to the
  // parents.
  if (ScriptObject* managers = objectSlot(classObject(env), slot::UIComponent_static_focusManagers))
    managers->setAtomProperty(self->asAtom(), f ? f->asAtom() : kNullObjectAtom);
}

// On a stage, the component joins the stage's manager (made by the first
// component to arrive) as one of its users; off it, it waits for the stage.
// Either way its removal from a stage is watched.
void Methods::UIComponent_initializeFocusManager(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!stageOf(env, self)) {
    listen(env, self, str::addedToStageType, boundMethod(env, self, mn::UIComponent_addedHandler), true);
  } else {
    // Does nothing when the stage already has a manager, so every arriving component can call it.
    callVoid(env, mn::UIComponent_createFocusManager, self);
    // This may be the manager of a nearer parent and not the stage's, since the lookup takes the
    // first it meets.
    ScriptObject* manager = aotGetPropertyObject(env, mn::UIComponent_get_focusManager, self);
    ScriptObject* usersByManager = objectSlot(classObject(env), slot::UIComponent_static_focusManagerUsers);
    if (manager && usersByManager) {
      ScriptObject* users = asObject(usersByManager->getAtomProperty(manager->asAtom()));
      if (!users) {
        users = asObject(newDictionary(env, true));
        usersByManager->setAtomProperty(manager->asAtom(), users->asAtom());
      }
      // The users form a set keyed by component, so joining twice still takes one removal to
      // leave.
      users->setAtomProperty(self->asAtom(), kTrueAtom);
    }
  }
  listen(env, self, str::removedFromStageType, boundMethod(env, self, mn::UIComponent_removedHandler), false);
}

void Methods::UIComponent_createFocusManager(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* managers = objectSlot(classObject(env), slot::UIComponent_static_focusManagers);
  ScriptObject* stage = stageOf(env, self);
  // An entry that is present but null counts as none and is replaced.
  if (!managers || !stage || !absent(managers->getAtomProperty(stage->asAtom()))) return;
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, ScriptObject*>();
  const Atom owner = builtin::findDefinition(env, mn::FocusManager);
  ScriptObject* manager =
      aotConstructProperty(env, mn::FocusManager, kSig, aotValues<kSig>(owner, stage).data());
  managers->setAtomProperty(stage->asAtom(), manager->asAtom());
}

void Methods::UIComponent_addedHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Removed before joining, because the removal handler attaches it again; leaving it would repeat
  // the join on every arrival.
  unlisten(env, self, str::addedToStageType, boundMethod(env, self, mn::UIComponent_addedHandler));
  callVoid(env, mn::UIComponent_initializeFocusManager, self);
}

// The component leaves its manager's users; the last to leave deactivates
// the manager and drops every entry that names it, so the next arrival on
// that stage makes a new one.
void Methods::UIComponent_removedHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The two listeners swap places: the component stops watching for its removal and waits for the
  // next arrival, which attaches the removal listener again.
  unlisten(env, self, str::removedFromStageType, boundMethod(env, self, mn::UIComponent_removedHandler));
  listen(env, self, str::addedToStageType, boundMethod(env, self, mn::UIComponent_addedHandler), false);
  // The lookup climbs the parent chain, so it needs the component to be still attached when this
  // runs.
  ScriptObject* manager = aotGetPropertyObject(env, mn::UIComponent_get_focusManager, self);
  if (!manager) return;
  ScriptObject* usersByManager = objectSlot(classObject(env), slot::UIComponent_static_focusManagerUsers);
  ScriptObject* users =
      usersByManager ? asObject(usersByManager->getAtomProperty(manager->asAtom())) : nullptr;
  if (users) {
    users->deleteAtomProperty(self->asAtom());
    // Any index above 0 means another user remains, and the manager must stay active for it.
    if (users->nextNameIndex(0) > 0) return;
    usersByManager->deleteAtomProperty(manager->asAtom());
  }
  callVoid(env, mn::FocusManager_deactivate, manager);
  ScriptObject* managers = objectSlot(classObject(env), slot::UIComponent_static_focusManagers);
  if (!managers) return;
  // The keys are collected first and deleted afterwards, so that the deletions do not disturb the
  // walk over the table.
  std::vector<Atom> served;
  for (int32_t i = managers->nextNameIndex(0); i > 0; i = managers->nextNameIndex(i))
    if (managers->nextValue(i) == manager->asAtom()) served.push_back(managers->nextName(i));
  for (const Atom key : served) managers->deleteAtomProperty(key);
}

// A new rectangle below every child, the padding beyond each side; a skin
// that is no Sprite shows nothing.
void Methods::UIComponent_drawFocus(MethodEnv* env, ScriptObject* self, AotBool focused) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Set before anything is drawn, so it holds even when no usable skin is found.
  storeSlot(self, slot::UIComponent_isFocused, focused ? kTrueAtom : kFalseAtom);
  constexpr AotTypeSignature kChild = aotSignatureOf<ScriptObject*, ScriptObject*>();
  // The old rectangle goes first, so redrawing after a size change does not stack a second one.
  // Asking the container beforehand avoids the error that removing a child it does not hold would
  // raise.
  if (ScriptObject* shown = objectSlot(self, slot::UIComponent_uiFocusRect)) {
    if (aotCallPropertyBoolean(env, mn::contains, self, kChild, aotValues<kChild>(self, shown).data()) == 1) {
      aotCallPropertyAtom(env, mn::removeChild, self, kChild, aotValues<kChild>(self, shown).data());
      storeSlot(self, slot::UIComponent_uiFocusRect, kNullObjectAtom);
    }
  }
  if (!focused) return;
  const auto style = [&](uint32_t name) { return styleValue(env, self, blockString(env, name)); };
  ScriptObject* made = displayObjectInstance(env, self, style(str::focusRectSkin));
  ScriptObject* rect = made && isInstanceOf(env, made->asAtom(), mn::plumoSprite) ? made : nullptr;
  storeSlot(self, slot::UIComponent_uiFocusRect, rect ? rect->asAtom() : kNullObjectAtom);
  if (!rect) return;
  const double padding = atomToNumber(style(str::focusRectPadding));
  // With a padding of 2 and a width of 100 the rectangle starts at -2 and is 104 wide, which
  // leaves 2 on each side.
  aotSetPropertyNumber(env, mn::UIComponent_get_x, rect, -padding);
  aotSetPropertyNumber(env, mn::UIComponent_get_y, rect, -padding);
  aotSetPropertyNumber(env, mn::UIComponent_get_width, rect,
                       aotGetPropertyNumber(env, mn::UIComponent_get_width, self) + 2 * padding);
  aotSetPropertyNumber(env, mn::UIComponent_get_height, rect,
                       aotGetPropertyNumber(env, mn::UIComponent_get_height, self) + 2 * padding);
  constexpr AotTypeSignature kAt = aotSignatureOf<ScriptObject*, ScriptObject*, int32_t>();
  aotCallPropertyAtom(env, mn::addChildAt, self, kAt, aotValues<kAt>(self, rect, int32_t(0)).data());
}

// Without a stage there is no focus to set, and the call has no effect.
void Methods::UIComponent_setFocus(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (ScriptObject* stage = stageOf(env, self)) aotSetPropertyObject(env, mn::focus, stage, self);
}

ScriptObject* Methods::UIComponent_getFocus(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* stage = stageOf(env, self);
  return stage ? aotGetPropertyObject(env, mn::focus, stage) : nullptr;
}

AotBool Methods::UIComponent_isOurFocus(MethodEnv* env, ScriptObject* self, ScriptObject* target) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Plain identity, so focus on a child and a null target both answer 0.
  return AotBool(target == self);
}

// The input method's mode while the component wants one: saved and set
// when enabling (a refusal remembered, so the next enabling leaves the
// mode alone once), restored when disabling.
Atom Methods::UIComponent_setIMEMode(MethodEnv* env, ScriptObject* self, AotBool enabled) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom wanted = slotOf(self, slot::UIComponent__imeMode);
  if (absent(wanted)) return kAtomUndefined;
  ScriptObject* ime = builtin::definitionByName(env, mn::plumoIME);
  String* unknown = blockString(env, str::imeUnknown);
  const auto mode = [&] {
    return builtin::stringOrNull(env, aotGetPropertyAtom(env, mn::conversionMode, ime));
  };
  // A mode that is null counts as known; only the explicit unknown value blocks a change.
  const auto known = [&](String* m) { return !m || !m->equals(unknown); };
  if (!enabled) {
    String* saved = builtin::stringOrNull(env, slotOf(self, slot::UIComponent__oldIMEMode));
    // Restored before the input method is switched off, and only if both the current and the saved
    // mode are known.
    if (known(mode()) && known(saved)) aotSetPropertyAtom(env, mn::conversionMode, ime, stringAtom(saved));
    aotSetPropertyBoolean(env, mn::enabled, ime, AotBool(0));
    return kAtomUndefined;
  }
  aotSetPropertyBoolean(env, mn::enabled, ime, AotBool(1));
  // The mode is saved before it is changed below; this is the value that disabling puts back.
  storeSlot(self, slot::UIComponent__oldIMEMode, stringAtom(mode()));
  bool refused = false;
  tryError(
      env,
      [&] {
        if (!atomToBoolean(slotOf(self, slot::UIComponent_errorCaught)) && known(mode()))
          aotSetPropertyAtom(env, mn::conversionMode, ime, wanted);
        storeSlot(self, slot::UIComponent_errorCaught, kFalseAtom);
      },
      [&](Atom) { refused = true; });
  if (!refused) return kAtomUndefined;
  storeSlot(self, slot::UIComponent_errorCaught, kTrueAtom);
  String* message =
      String::concatStrings(blockString(env, str::imeRefused), atomToString(env->core(), wanted));
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, String*>();
  const Atom owner = builtin::findDefinition(env, mn::Error);
  aotThrow(env, aotConstructProperty(env, mn::Error, kSig, aotValues<kSig>(owner, message).data())->asAtom());
}

// The component's own focus (not a child's) shows the rectangle while its
// manager shows the indicator, and its loss removes it.
void Methods::UIComponent_focusInHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!ownFocusEvent(env, self, event)) return;
  const Atom manager = aotGetPropertyAtom(env, mn::UIComponent_get_focusManager, self);
  if (absent(manager) || !atomToBoolean(aotGetPropertyAtomOnAtom(env, mn::showFocusIndicator, manager)))
    return;
  callVoid(env, mn::UIComponent_drawFocus, self, AotBool(1));
  // drawFocus sets this as well, but it is called by name and an override may leave it out; draw
  // depends on the flag.
  storeSlot(self, slot::UIComponent_isFocused, kTrueAtom);
}

void Methods::UIComponent_focusOutHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!ownFocusEvent(env, self, event)) return;
  // Done without asking the manager, so a rectangle shown earlier disappears even if the indicator
  // has been turned off since.
  callVoid(env, mn::UIComponent_drawFocus, self, AotBool(0));
  storeSlot(self, slot::UIComponent_isFocused, kFalseAtom);
}

// Both key handlers do nothing here. The constructor attaches them by name, so a subclass receives
// its keys by overriding them, without adding a listener.
void Methods::UIComponent_keyDownHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::UIComponent_keyUpHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

// Once, at the first frame after construction.
void Methods::UIComponent_hookAccessibility(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Detached before the work is done, since the frame event would otherwise repeat it on each
  // frame.
  unlisten(env, self, str::enterFrameType, boundMethod(env, self, mn::UIComponent_hookAccessibility));
  callVoid(env, mn::UIComponent_initializeAccessibility, self);
}

void Methods::UIComponent_initializeAccessibility(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The hook is read from a slot of the class object at this moment, so one installed after
  // construction but before the first frame is still picked up.
  runAccessibilityHook(
      env, slotOf(classObject(env), slot::UIComponent_static_createAccessibilityImplementation), self);
}

}  // namespace velmora::abc::app
