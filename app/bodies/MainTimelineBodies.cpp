// The compiled members of Tidewell_plm.MainTimeline that move between the
// screens: the constructor (the weak-keyed parameter guard, the base, one
// addFrameScript of the fifteen frame scripts), the menu's frame script
// with the two menu buttons' component parameters, the month list's and
// the about page's frame scripts, and the month list's click handlers. The
// day lists' members are templates (DayListBodies.h, DayPageBodies.h) that
// the bindings timeline_declaration writes instantiate for each month.
//
// Invariant: every listener is registered with addEventListener(CLICK,
// this.handler) and its defaults, on the instance the variable holds when
// the frame script runs; an identical registration on a later entry is the
// dispatcher's to ignore, so one click always makes one move. gotoAndStop
// runs the target frame's script before it returns.
#include "app/Months.h"
#include "app/appAbc.h"
#include "app/bodies/TimelineCalls.h"
#include "app/components/bodies/ComponentBodies.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotKeyedHelpers.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app {

namespace {

using builtin::blockString;
using components::absent;

using timeline::callAtoms;
using timeline::gotoAndStop;
using timeline::member;
using timeline::onClick;

// B.componentInspectorSetting = on, the name given as text, any Error
// caught and dropped.
void inspector(MethodEnv* env, Atom button, bool on) {
  components::tryError(
      env,
      [&] {
        aotSetPropertyByNameAtomOnAtom(env, mn::timelineKey, blockString(env, str::componentInspectorSetting),
                                       button, on ? kTrueAtom : kFalseAtom);
      },
      [](Atom) {});
}

// The component parameters of one menu button, applied once per instance:
// an entry that converts to the int 1 means they were.
void applyButtonParameters(MethodEnv* env, ScriptObject* self, uint32_t buttonName) {
  const Atom button = member(env, self, buttonName);
  const Atom guard = member(env, self, mn::MainTimeline___initPropsDict);
  if (!absent(aotGetByAtomKeyOnAtom(env, mn::timelineKey, button, guard)) &&
      atomToInt32(aotGetByAtomKeyOnAtom(env, mn::timelineKey, button, guard)) == 1)
    return;
  AvmCore* core = env->core();
  aotSetByAtomKeyAtomOnAtom(env, mn::timelineKey, button, guard, core->intToAtom(1));
  inspector(env, button, true);
  const struct {
    uint32_t name;
    Atom value;
  } parameters[] = {
      {mn::emphasized, kFalseAtom},
      {mn::enabled, kTrueAtom},
      {mn::label, core->internLatin1("")->asAtom()},
      {mn::labelPlacement, core->internLatin1("right")->asAtom()},
      {mn::selected, kFalseAtom},
      {mn::toggle, kFalseAtom},
      {mn::visible, kTrueAtom},
  };
  for (const auto& p : parameters) aotSetPropertyAtomOnAtom(env, p.name, button, p.value);
  inspector(env, button, false);
}

}  // namespace

// ---- construction ----

Atom Methods::MainTimeline_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::storeSlot(self, slot::MainTimeline___initPropsDict, components::newDictionary(env, true));
  Atom receiver[] = {self->asAtom()};
  aotConstructSuper(env, receiver, 1);
  // addFrameScript(0, frame1, 1, frame2, ..., 14, frame15): the receiver and
  // thirty untyped values, in a signature string.
  constexpr uint32_t kScripts[15] = {
      mn::MainTimeline_frame1,  mn::MainTimeline_frame2,  mn::MainTimeline_frame3,  mn::MainTimeline_frame4,
      mn::MainTimeline_frame5,  mn::MainTimeline_frame6,  mn::MainTimeline_frame7,  mn::MainTimeline_frame8,
      mn::MainTimeline_frame9,  mn::MainTimeline_frame10, mn::MainTimeline_frame11, mn::MainTimeline_frame12,
      mn::MainTimeline_frame13, mn::MainTimeline_frame14, mn::MainTimeline_frame15};
  AotWord values[31];
  uint8_t sig[17] = {};
  uint32_t count = 0;
  const auto put = [&](Atom value, AotTypeCode code) {
    sig[count / 2] |= count % 2 ? uint8_t(code) : uint8_t(uint8_t(code) << 4);
    values[count++] = AotNativeValue<Atom>::toWord(value);
  };
  put(self->asAtom(), AotTypeCode::kObject);
  for (int32_t i = 0; i < 15; ++i) {
    put(env->core()->intToAtom(i), AotTypeCode::kAny);
    put(member(env, self, kScripts[i]), AotTypeCode::kAny);
  }
  aotCallPropertyVoidLongSig(env, mn::addFrameScript, self, sig, values);
  return kAtomUndefined;
}

// ---- frame 1: the menu ----

Atom Methods::MainTimeline_frame1(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callAtoms(env, mn::MainTimeline___initProps_About_Us, self->asAtom());
  callAtoms(env, mn::MainTimeline___initProps_month_Lists, self->asAtom());
  callAtoms(env, mn::stop, self->asAtom());
  onClick(env, self, mn::MainTimeline_month_Lists, mn::MainTimeline_monthLst);
  onClick(env, self, mn::MainTimeline_About_Us, mn::MainTimeline_abtus);
  return kAtomUndefined;
}

Atom Methods::MainTimeline___initProps_About_Us(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  applyButtonParameters(env, self, mn::MainTimeline_About_Us);
  return kAtomUndefined;
}

Atom Methods::MainTimeline___initProps_month_Lists(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  applyButtonParameters(env, self, mn::MainTimeline_month_Lists);
  return kAtomUndefined;
}

Atom Methods::MainTimeline_monthLst(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  gotoAndStop(env, self, 2);
  return kAtomUndefined;
}

Atom Methods::MainTimeline_abtus(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  gotoAndStop(env, self, 15);
  return kAtomUndefined;
}

// ---- frame 2: the month list ----

Atom Methods::MainTimeline_frame2(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  onClick(env, self, mn::MainTimeline_back_btn, mn::MainTimeline_backtomain);
#define TIDEWELL_LISTEN(n, button, handler, frame, days, prefix, shortName, suffix) \
  onClick(env, self, mn::MainTimeline_##button, mn::MainTimeline_##handler);
  TIDEWELL_MONTHS(TIDEWELL_LISTEN)
#undef TIDEWELL_LISTEN
  return kAtomUndefined;
}

Atom Methods::MainTimeline_backtomain(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  gotoAndStop(env, self, 1);
  return kAtomUndefined;
}

#define TIDEWELL_MONTH_HANDLER(n, button, handler, frame, days, prefix, shortName, suffix)  \
  Atom Methods::MainTimeline_##handler(MethodEnv* env, ScriptObject* self, ScriptObject*) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                    \
    gotoAndStop(env, self, frame);                                                          \
    return kAtomUndefined;                                                                  \
  }
TIDEWELL_MONTHS(TIDEWELL_MONTH_HANDLER)
#undef TIDEWELL_MONTH_HANDLER

// ---- frame 15: the about page ----

Atom Methods::MainTimeline_frame15(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  onClick(env, self, mn::MainTimeline_backtomenuD, mn::MainTimeline_backtomainD);
  return kAtomUndefined;
}

Atom Methods::MainTimeline_backtomainD(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  gotoAndStop(env, self, 1);
  return kAtomUndefined;
}

}  // namespace velmora::abc::app
