// The compiled methods of Date: the static initializer with the 41 hidden
// prototype functions, the text methods (a form number to the native
// `_toString`), setTime, the fourteen field setters and the accessors. The
// time value, calendar arithmetic and text forms are native
// (vm/builtins/DateClass); the compiled half picks the native and shapes
// its arguments.
// Invariant: a field setter passes the native exactly the values its caller
// gave (its `arguments`, applied), never a declared default; an accessor's
// setter passes one value.
#include "library/builtin/bodies/BuiltinBodies.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora::abc::builtin {

namespace {

using K = AotValueKind;

// `this` of a prototype function coerced to Date: TypeError 1034 otherwise.
ScriptObject* dateOf(MethodEnv* env, Atom self) { return coercedTo(env, cls::Date, self); }

// The bound method of the name applied to the date with the list; its
// result as a Number.
double applied(MethodEnv* env, uint32_t name, ScriptObject* date, ArrayObject* args) {
  return atomToNumber(applyBound(env, name, date->asAtom(), args));
}

String* textForm(MethodEnv* env, ScriptObject* date, int32_t form) {
  return callBlockMethod<K::kString>(env, method::Date__toString, date, form);
}

}  // namespace

Atom Methods::Date_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, slot::Date_static_length, mn::Date_static_length, makeIntAtom(7));
  const Atom scopes[] = {self->asAtom()};
#define DATE_ROW(name) {method::Date_closure_##name, mn::name}
  putPrototypeFunctions(env, scopes,
                        {DATE_ROW(setTime),
                         DATE_ROW(valueOf),
                         DATE_ROW(toString),
                         DATE_ROW(toDateString),
                         DATE_ROW(toTimeString),
                         DATE_ROW(toLocaleString),
                         DATE_ROW(toLocaleDateString),
                         DATE_ROW(toLocaleTimeString),
                         DATE_ROW(toUTCString),
                         DATE_ROW(getUTCFullYear),
                         DATE_ROW(getUTCMonth),
                         DATE_ROW(getUTCDate),
                         DATE_ROW(getUTCDay),
                         DATE_ROW(getUTCHours),
                         DATE_ROW(getUTCMinutes),
                         DATE_ROW(getUTCSeconds),
                         DATE_ROW(getUTCMilliseconds),
                         DATE_ROW(getFullYear),
                         DATE_ROW(getMonth),
                         DATE_ROW(getDate),
                         DATE_ROW(getDay),
                         DATE_ROW(getHours),
                         DATE_ROW(getMinutes),
                         DATE_ROW(getSeconds),
                         DATE_ROW(getMilliseconds),
                         DATE_ROW(getTimezoneOffset),
                         DATE_ROW(getTime),
                         DATE_ROW(setFullYear),
                         DATE_ROW(setMonth),
                         DATE_ROW(setDate),
                         DATE_ROW(setHours),
                         DATE_ROW(setMinutes),
                         DATE_ROW(setSeconds),
                         DATE_ROW(setMilliseconds),
                         DATE_ROW(setUTCFullYear),
                         DATE_ROW(setUTCMonth),
                         DATE_ROW(setUTCDate),
                         DATE_ROW(setUTCHours),
                         DATE_ROW(setUTCMinutes),
                         DATE_ROW(setUTCSeconds),
                         DATE_ROW(setUTCMilliseconds)});
#undef DATE_ROW
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

// ---- prototype functions and AS3 methods of the time value and the text ----

double Methods::Date_closure_setTime(MethodEnv* env, Atom self, Atom t) {
  AOT_METHOD_FRAME(env);
  return callBlockMethod<K::kNumber>(env, method::Date__setTime, dateOf(env, self), t);
}

Atom Methods::Date_closure_valueOf(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  return env->core()->doubleToAtom(
      callBlockMethod<K::kNumber>(env, method::Date_AS3_valueOf, dateOf(env, self)));
}

String* Methods::Date_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  return textForm(env, dateOf(env, self), 0);
}

double Methods::Date_AS3_setTime(MethodEnv* env, ScriptObject* self, Atom t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callBlockMethod<K::kNumber>(env, method::Date__setTime, self, t);
}

String* Methods::Date_AS3_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return textForm(env, self, 0);
}

// The text method of the form and its prototype function, which calls it.
#define DATE_TEXT(name, form)                                                            \
  String* Methods::Date_AS3_##name(MethodEnv* env, ScriptObject* self) {                 \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                 \
    return textForm(env, self, form);                                                    \
  }                                                                                      \
  String* Methods::Date_closure_##name(MethodEnv* env, Atom self) {                      \
    AOT_METHOD_FRAME(env);                                                               \
    return callBlockMethod<K::kString>(env, method::Date_AS3_##name, dateOf(env, self)); \
  }
DATE_TEXT(toDateString, 1)
DATE_TEXT(toTimeString, 2)
DATE_TEXT(toLocaleString, 3)
DATE_TEXT(toLocaleDateString, 4)
DATE_TEXT(toLocaleTimeString, 5)
DATE_TEXT(toUTCString, 6)
#undef DATE_TEXT

// ---- getters ----

// The prototype function of a native getter.
#define DATE_GETTER_FUNCTION(name)                                                       \
  double Methods::Date_closure_##name(MethodEnv* env, Atom self) {                       \
    AOT_METHOD_FRAME(env);                                                               \
    return callBlockMethod<K::kNumber>(env, method::Date_AS3_##name, dateOf(env, self)); \
  }
// The public accessor's getter over the native getter.
#define DATE_GETTER_ACCESSOR(accessor, name)                                \
  double Methods::Date_get_##accessor(MethodEnv* env, ScriptObject* self) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                    \
    return callBlockMethod<K::kNumber>(env, method::Date_AS3_##name, self); \
  }
#define DATE_GETTER(accessor, name) DATE_GETTER_FUNCTION(name) DATE_GETTER_ACCESSOR(accessor, name)
DATE_GETTER(fullYearUTC, getUTCFullYear)
DATE_GETTER(monthUTC, getUTCMonth)
DATE_GETTER(dateUTC, getUTCDate)
DATE_GETTER(dayUTC, getUTCDay)
DATE_GETTER(hoursUTC, getUTCHours)
DATE_GETTER(minutesUTC, getUTCMinutes)
DATE_GETTER(secondsUTC, getUTCSeconds)
DATE_GETTER(millisecondsUTC, getUTCMilliseconds)
DATE_GETTER(fullYear, getFullYear)
DATE_GETTER(month, getMonth)
DATE_GETTER(date, getDate)
DATE_GETTER(day, getDay)
DATE_GETTER(hours, getHours)
DATE_GETTER(minutes, getMinutes)
DATE_GETTER(seconds, getSeconds)
DATE_GETTER(milliseconds, getMilliseconds)
DATE_GETTER(timezoneOffset, getTimezoneOffset)
DATE_GETTER(time, getTime)
#undef DATE_GETTER
#undef DATE_GETTER_ACCESSOR
#undef DATE_GETTER_FUNCTION

void Methods::Date_set_time(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kNumber>(env, method::Date_AS3_setTime, self, env->core()->doubleToAtom(value));
}

// ---- field setters ----

// For one field and its UTC twin: the prototype functions (the AS3 setter
// applied), the AS3 setters (the private native applied) and the accessors'
// setters (the AS3 setter with the one value). The declared parameters are
// never read: `arguments` holds what the caller passed.
#define DATE_SETTER_PAIR(Name, accessor, ...)                                                              \
  double Methods::Date_closure_set##Name(MethodEnv* env, Atom self, __VA_ARGS__, ArrayObject* args) {      \
    AOT_METHOD_FRAME(env);                                                                                 \
    return applied(env, mn::Date_AS3_set##Name, dateOf(env, self), args);                                  \
  }                                                                                                        \
  double Methods::Date_AS3_set##Name(MethodEnv* env, ScriptObject* self, __VA_ARGS__, ArrayObject* args) { \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                   \
    return applied(env, mn::Date__set##Name, self, args);                                                  \
  }                                                                                                        \
  void Methods::Date_set_##accessor(MethodEnv* env, ScriptObject* self, double value) {                    \
    AOT_METHOD_FRAME_CHECKED(env, self);                                                                   \
    callBlockMethod<K::kNumber>(env, method::Date_AS3_set##Name, self, env->core()->doubleToAtom(value));  \
  }
#define DATE_SETTER(Name, accessor, ...)        \
  DATE_SETTER_PAIR(Name, accessor, __VA_ARGS__) \
  DATE_SETTER_PAIR(UTC##Name, accessor##UTC, __VA_ARGS__)
DATE_SETTER(FullYear, fullYear, Atom, Atom, Atom)
DATE_SETTER(Month, month, Atom, Atom)
DATE_SETTER(Date, date, Atom)
DATE_SETTER(Hours, hours, Atom, Atom, Atom, Atom)
DATE_SETTER(Minutes, minutes, Atom, Atom, Atom)
DATE_SETTER(Seconds, seconds, Atom, Atom)
DATE_SETTER(Milliseconds, milliseconds, Atom)
#undef DATE_SETTER
#undef DATE_SETTER_PAIR

}  // namespace velmora::abc::builtin
