// The day detail view's members of the document class, one template a
// family, instantiated for each month (and day) by the bindings
// timeline_declaration writes: the day handlers, the view handler and the
// back-to-list handler. A page moves on and off the stage in one step, by
// the x of the detail clip and of its back button; y is never touched.
//
// Invariant: a day handler sends the clip to its day before the view
// handler moves it on, so an opened page never shows the day before; the
// back-to-list handler leaves the clip on the frame it shows.
#pragma once

#include "app/bodies/MonthNames.h"
#include "app/bodies/TimelineCalls.h"

namespace velmora::abc::app::timeline {

// The two places of the clip and its button, the same for every month.
inline constexpr double kPageOpenX = 159.5, kPageBackOpenX = 258.05;
inline constexpr double kPageClosedX = 603.5, kPageBackClosedX = 711.05;

template <const MonthNames& M, int32_t Day>
Atom dayHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  static_assert(Day >= 1);
  AOT_METHOD_FRAME_CHECKED(env, self);
  gotoAndStop(env, aotGetPropertyObject(env, M.clip, self), Day);
  callOwn(env, self, M.view);
  return kAtomUndefined;
}

template <const MonthNames& M>
void viewHandler(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  placeX(env, self, M.clip, kPageOpenX);
  placeX(env, self, M.clipBack, kPageBackOpenX);
}

template <const MonthNames& M>
Atom backToList(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  placeX(env, self, M.clip, kPageClosedX);
  placeX(env, self, M.clipBack, kPageBackClosedX);
  return kAtomUndefined;
}

}  // namespace velmora::abc::app::timeline
