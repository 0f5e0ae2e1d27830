// The fixed answers of compiled members whose service this platform lacks
// (native menus, context menus, HTML, native processes): each makes the
// receiver check that every compiled method makes, ignores its arguments
// and returns one constant of its declared result type, or nothing.
// Invariant: a fixed answer touches no state, so what a script writes
// through such a member is never read back.
#pragma once

#include "vm/abc/aot/convention/AotCompiled.h"

// Defines Methods::member(env, self, parameter types...) answering `answer`
// (void() for a member that returns nothing). Used with a table of
// X(member, result type, answer, parameter types...) rows.
#define PLUMO_FIXED_ANSWER(member, R, answer, ...)                                   \
  R Methods::member(MethodEnv* env, ScriptObject* self __VA_OPT__(, ) __VA_ARGS__) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                             \
    return answer;                                                                   \
  }
