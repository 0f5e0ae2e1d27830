// The compiled members of Timer and SetIntervalTimer and the interval
// functions of plumo.utils. Timer keeps its delay and counts in its three
// slots; its natives (running, stop, _start, _timerDispatch) hold the
// schedule on the player's interval service, so there is no second list of
// intervals here. SetIntervalTimer keeps every registered timer in its
// class's array at index id - 1 and only ever deletes entries, never
// shortens the array, so an id is never issued twice.
//
// Invariant: members that a subclass may override (running, start, stop,
// repeatCount) are reached by name, as the declarations' callers reach them.
#include <cmath>

#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "library/player/playerAbc/system/Intervals.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"

namespace velmora::abc::player {
namespace {

using builtin::kSignature;
using C = AotTypeCode;
using K = AotValueKind;

constexpr uint32_t kTimerDelayOutOfRange = 2066;

int32_t intSlot(ScriptObject* self, uint32_t slotId) { return atomToInt32(slotAtom(self, slotId)); }

// RangeError 2066 for a negative, NaN or infinite delay; zero and
// fractions pass.
void checkDelay(MethodEnv* env, double delay) {
  if (delay < 0 || !std::isfinite(delay)) throwErrorByName(env, mn::RangeError, kTimerDelayOutOfRange);
}

bool isRunning(MethodEnv* env, ScriptObject* timer) {
  return aotGetPropertyBoolean(env, mn::Timer_get_running, timer) == 1;
}
void callStop(MethodEnv* env, ScriptObject* timer) { callByName<K::kVoid>(env, mn::Timer_stop, timer); }
void callStart(MethodEnv* env, ScriptObject* timer) { callByName<K::kVoid>(env, mn::Timer_start, timer); }

// The class's private array of registered interval timers.
ArrayObject* intervalsOf(MethodEnv* env, ScriptObject* intervalClass) {
  const Atom list = slotAtom(intervalClass, slot::SetIntervalTimer_static_intervals);
  if (!atomIsObject(list) || atomIsNull(list)) aotThrowNullReceiver(env);
  return static_cast<ArrayObject*>(atomPtr(list));
}

// new SetIntervalTimer(closure, delay, repeats, rest).id
uint32_t newIntervalTimer(MethodEnv* env, ScriptObject* closure, double delay, bool repeats,
                          ArrayObject* rest) {
  const Atom owner = builtin::findDefinition(env, mn::SetIntervalTimer);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kFunction, C::kNumber, C::kBoolean, C::kArray>;
  ScriptObject* made = aotConstructProperty(
      env, mn::SetIntervalTimer, kSig, aotValues<kSig>(owner, closure, delay, AotBool(repeats), rest).data());
  return atomToUint32(slotAtom(made, slot::SetIntervalTimer_id));
}

void clearById(MethodEnv* env, uint32_t id) {
  ScriptObject* intervalClass = builtin::definitionByName(env, mn::SetIntervalTimer);
  builtin::callBlockMethod<K::kVoid>(env, method::SetIntervalTimer_static_clearInterval, intervalClass, id);
}

}  // namespace

// ---- Timer ----

Atom Methods::Timer_ctor(MethodEnv* env, ScriptObject* self, double delay, int32_t repeatCount) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  checkDelay(env, delay);
  storeSlot(self, slot::Timer_m_delay, env->core()->doubleToAtom(delay));
  storeSlot(self, slot::Timer_m_repeatCount, env->core()->intToAtom(repeatCount));
  return kAtomUndefined;
}

double Methods::Timer_get_delay(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomToNumber(slotAtom(self, slot::Timer_m_delay));
}

// A running timer starts its wait over with the new delay; its count stays.
void Methods::Timer_set_delay(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  checkDelay(env, value);
  storeSlot(self, slot::Timer_m_delay, env->core()->doubleToAtom(value));
  if (!isRunning(env, self)) return;
  callStop(env, self);
  callStart(env, self);
}

int32_t Methods::Timer_get_repeatCount(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return intSlot(self, slot::Timer_m_repeatCount);
}

// A limit at or below the count stops a running timer without
// "timerComplete".
void Methods::Timer_set_repeatCount(MethodEnv* env, ScriptObject* self, int32_t value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::Timer_m_repeatCount, env->core()->intToAtom(value));
  if (isRunning(env, self) && value != 0 && intSlot(self, slot::Timer_m_iteration) >= value)
    callStop(env, self);
}

int32_t Methods::Timer_get_currentCount(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return intSlot(self, slot::Timer_m_iteration);
}

// _start(m_delay, tick) with the timer's own bound tick; the count goes on.
void Methods::Timer_start(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isRunning(env, self)) return;
  ScriptObject* tick = aotGetPropertyObject(env, mn::Timer_tick, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kNumber, C::kFunction>;
  aotCallPropertyVoid(env, mn::Timer__start, self, kSig,
                      aotValues<kSig>(self, atomToNumber(slotAtom(self, slot::Timer_m_delay)), tick).data());
}

void Methods::Timer_reset(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isRunning(env, self)) callStop(env, self);
  storeSlot(self, slot::Timer_m_iteration, env->core()->intToAtom(0));
}

// The count rises before "timer" goes out; the limit is read again after
// it, since listeners may change it.
void Methods::Timer_tick(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  storeSlot(self, slot::Timer_m_iteration, core->intToAtom(intSlot(self, slot::Timer_m_iteration) + 1));
  callByName<K::kVoid>(env, mn::Timer__timerDispatch, self);
  const int32_t repeatCount = intSlot(self, slot::Timer_m_repeatCount);
  if (repeatCount == 0 || intSlot(self, slot::Timer_m_iteration) < repeatCount) return;
  callStop(env, self);
  const Atom owner = builtin::findDefinition(env, mn::TimerEvent);
  constexpr AotTypeSignature kEventSig = kSignature<C::kObject, C::kString, C::kBoolean, C::kBoolean>;
  ScriptObject* complete = aotConstructProperty(
      env, mn::TimerEvent, kEventSig,
      aotValues<kEventSig>(owner, builtin::blockString(env, str::timerCompleteType), 0, 0).data());
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kObject>;
  aotCallPropertyBoolean(env, mn::EventDispatcher_dispatchEvent, self, kSig,
                         aotValues<kSig>(self, complete).data());
}

// ---- SetIntervalTimer ----

Atom Methods::SetIntervalTimer_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::SetIntervalTimer_static_intervals,
            env->toplevel()->arrayClass()->newArray(0)->asAtom());
  return kAtomUndefined;
}

// A rejected delay throws from the Timer constructor, before anything is
// stored, started or registered, so a failed call consumes no id.
Atom Methods::SetIntervalTimer_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* closure, double delay,
                                    AotBool repeats, ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  Atom argv[3] = {self->asAtom(), core->doubleToAtom(delay), core->intToAtom(repeats ? 0 : 1)};
  aotConstructSuper(env, argv, 3);
  storeSlot(self, slot::SetIntervalTimer_closure, closure ? closure->asAtom() : kNullObjectAtom);
  storeSlot(self, slot::SetIntervalTimer_rest, rest ? rest->asAtom() : kNullObjectAtom);
  ScriptObject* onTimer = aotGetPropertyObject(env, mn::SetIntervalTimer_onTimer, self);
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString, C::kFunction>;
  aotCallPropertyVoid(env, mn::EventDispatcher_addEventListener, self, kSig,
                      aotValues<kSig>(self, builtin::blockString(env, str::timerType), onTimer).data());
  callStart(env, self);
  ArrayObject* intervals = intervalsOf(env, builtin::definitionByName(env, mn::SetIntervalTimer));
  storeSlot(self, slot::SetIntervalTimer_id, core->uintToAtom(intervals->getLength() + 1));
  const Atom entry = self->asAtom();
  intervals->push(&entry, 1);
  return kAtomUndefined;
}

// closure.apply(null, rest). A one-shot timer's entry is freed after the
// call, and also when the call throws: otherwise a throwing timeout would
// stay registered (and alive) until someone cleared its id.
void Methods::SetIntervalTimer_onTimer(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* intervalClass = builtin::definitionByName(env, mn::SetIntervalTimer);
  auto freeOneShotEntry = [&] {
    if (aotGetPropertyInt(env, mn::Timer_get_repeatCount, self) != 1) return;
    ArrayObject* intervals = intervalsOf(env, intervalClass);
    const uint32_t index = atomToUint32(slotAtom(self, slot::SetIntervalTimer_id)) - 1;
    if (intervals->getUintProperty(index) == self->asAtom()) intervals->deleteUintProperty(index);
  };
  const Atom closure = slotAtom(self, slot::SetIntervalTimer_closure);
  const Atom rest = slotAtom(self, slot::SetIntervalTimer_rest);
  aotTryCatch(
      env, nullptr,
      [&] {
        constexpr AotTypeSignature kSig = kSignature<C::kAny, C::kAny, C::kAny>;
        aotCallPropertyVoidOnAtom(env, mn::as3Apply, closure, kSig,
                                  aotValues<kSig>(closure, kNullObjectAtom, rest).data());
      },
      [&](Atom thrown) {
        freeOneShotEntry();
        aotThrow(env, thrown);
      });
  freeOneShotEntry();
}

// An id never issued, already cleared, of a finished timeout, or 0 (index
// -1) finds no timer and does nothing.
void Methods::SetIntervalTimer_static_clearInterval(MethodEnv* env, ScriptObject* self, uint32_t id) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const int32_t index = doubleToInt32(double(id) - 1);
  if (index < 0) return;
  ArrayObject* intervals = intervalsOf(env, self);
  const Atom entry = intervals->getUintProperty(uint32_t(index));
  if (!atomIsType(entry, aotInstanceTraitsCell(env, cls::SetIntervalTimer))) return;
  callStop(env, static_cast<ScriptObject*>(atomPtr(entry)));
  intervals->deleteUintProperty(uint32_t(index));
}

// ---- the package functions ----

uint32_t Methods::setInterval(MethodEnv* env, ScriptObject* self, ScriptObject* closure, double delay,
                              ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return newIntervalTimer(env, closure, delay, true, rest);
}

uint32_t Methods::setTimeout(MethodEnv* env, ScriptObject* self, ScriptObject* closure, double delay,
                             ArrayObject* rest) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return newIntervalTimer(env, closure, delay, false, rest);
}

void Methods::clearInterval(MethodEnv* env, ScriptObject* self, uint32_t id) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  clearById(env, id);
}

void Methods::clearTimeout(MethodEnv* env, ScriptObject* self, uint32_t id) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  clearById(env, id);
}

}  // namespace velmora::abc::player
