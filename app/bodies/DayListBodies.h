// The day-list screens' members of the document class, one template a
// family, instantiated for each month by the bindings timeline_declaration
// writes: the frame script of frames 3 to 14 and the back-to-month-list
// handler.
//
// Invariant: a frame script stops the month's detail clip, then registers
// 2 + days CLICK listeners, each button its own handler, in the order back
// button, detail clip's back button, days ascending; run again on the same
// instances it adds none, as the dispatcher ignores a listener it holds.
#pragma once

#include "app/bodies/MonthNames.h"
#include "app/bodies/TimelineCalls.h"

namespace velmora::abc::app::timeline {

template <const MonthNames& M>
Atom dayListScript(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callAtoms(env, mn::stop, member(env, self, M.clip));
  onClick(env, self, M.backButton, M.backToMonthList);
  onClick(env, self, M.clipBack, M.backToList);
  for (const DayNames& day : M.days) onClick(env, self, day.button, day.handler);
  return kAtomUndefined;
}

// All twelve are gotoAndStop(2) on the main timeline, which runs the month
// list's script before it returns.
template <const MonthNames& M>
Atom backToMonthList(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  gotoAndStop(env, self, 2);
  return kAtomUndefined;
}

}  // namespace velmora::abc::app::timeline
