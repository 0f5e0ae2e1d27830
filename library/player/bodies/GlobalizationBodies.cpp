// Compiled bodies of plumo.globalization: the constructors of the eight
// native classes, which run the Object constructor and pass every argument
// (defaults included) unchecked to the private native ctor, and the three
// formatting methods, which forward to formatImplementation
// (CurrencyFormatter.format with its flag, DateTimeFormatter.format with
// false, formatUTC with true). Everything else of these classes is native.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/globalization/LocaleServices.h"

namespace velmora::abc::player {

// The base part is constructed before the native constructor runs, so that constructor receives an
// object whose base is already in place. The native is looked up by name on self, and an error it
// throws is not caught here, which makes the script's new expression fail instead of yielding a
// half-initialised object.
Atom Methods::Collator_ctor(MethodEnv* env, ScriptObject* self, String* requestedLocaleIDName,
                            String* initialMode) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::Collator_native_ctor, self, requestedLocaleIDName, initialMode);
  // A constructor has no value of its own, so undefined is returned and the new expression yields
  // the object.
  return kAtomUndefined;
}

Atom Methods::StringTools_ctor(MethodEnv* env, ScriptObject* self, String* requestedLocaleIDName) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::StringTools_native_ctor, self, requestedLocaleIDName);
  return kAtomUndefined;
}

Atom Methods::LocaleID_ctor(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::LocaleID_native_ctor, self, name);
  return kAtomUndefined;
}

// The locale and the two styles travel in declaration order. All three are plain strings, so
// swapping two of them would still compile and would first show in the formatted text.
Atom Methods::DateTimeFormatter_ctor(MethodEnv* env, ScriptObject* self, String* requestedLocaleIDName,
                                     String* dateStyle, String* timeStyle) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::DateTimeFormatter_native_ctor, self, requestedLocaleIDName,
                                  dateStyle, timeStyle);
  return kAtomUndefined;
}

// The trailing flag is the sole difference from formatUTC: 0 here, 1 there. Both return the text
// of the same private method, so a change made in that method reaches both.
String* Methods::DateTimeFormatter_format(MethodEnv* env, ScriptObject* self, ScriptObject* dateTime) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callByName<AotValueKind::kString>(env, mn::DateTimeFormatter_formatImplementation, self, dateTime,
                                           AotBool(0));
}

String* Methods::DateTimeFormatter_formatUTC(MethodEnv* env, ScriptObject* self, ScriptObject* dateTime) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callByName<AotValueKind::kString>(env, mn::DateTimeFormatter_formatImplementation, self, dateTime,
                                           AotBool(1));
}

Atom Methods::NumberFormatter_ctor(MethodEnv* env, ScriptObject* self, String* requestedLocaleIDName) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::NumberFormatter_native_ctor, self, requestedLocaleIDName);
  return kAtomUndefined;
}

Atom Methods::CurrencyFormatter_ctor(MethodEnv* env, ScriptObject* self, String* requestedLocaleIDName) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::CurrencyFormatter_native_ctor, self, requestedLocaleIDName);
  return kAtomUndefined;
}

// The number stays a double on its way to the native and is neither rounded nor tested here, so
// NaN and the infinities arrive there too.
String* Methods::CurrencyFormatter_format(MethodEnv* env, ScriptObject* self, double value,
                                          AotBool withCurrencySymbol) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callByName<AotValueKind::kString>(env, mn::CurrencyFormatter_formatImplementation, self, value,
                                           withCurrencySymbol);
}

// The two indexes are signed and are not compared with each other: a start of 5 with an end of 2,
// or a start of -1, reaches the native constructor as given.
Atom Methods::NumberParseResult_ctor(MethodEnv* env, ScriptObject* self, double value, int32_t startIndex,
                                     int32_t endIndex) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::NumberParseResult_native_ctor, self, value, startIndex, endIndex);
  return kAtomUndefined;
}

// A null symbol is handed on like a text; what it means is left to the native constructor.
Atom Methods::CurrencyParseResult_ctor(MethodEnv* env, ScriptObject* self, double value, String* symbol) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::CurrencyParseResult_native_ctor, self, value, symbol);
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
