// Compiled bodies of plumo.globalization: the formatter and parse-result
// constructors, which run the Object constructor and pass their arguments
// to the private native ctor, and CurrencyFormatter.format, which forwards
// to formatImplementation. Everything else of these classes is native.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/globalization/LocaleServices.h"

namespace velmora::abc::player {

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

String* Methods::CurrencyFormatter_format(MethodEnv* env, ScriptObject* self, double value,
                                          AotBool withCurrencySymbol) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callByName<AotValueKind::kString>(env, mn::CurrencyFormatter_formatImplementation, self, value,
                                           withCurrencySymbol);
}

Atom Methods::NumberParseResult_ctor(MethodEnv* env, ScriptObject* self, double value, int32_t startIndex,
                                     int32_t endIndex) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::NumberParseResult_native_ctor, self, value, startIndex, endIndex);
  return kAtomUndefined;
}

Atom Methods::CurrencyParseResult_ctor(MethodEnv* env, ScriptObject* self, double value, String* symbol) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  callByName<AotValueKind::kVoid>(env, mn::CurrencyParseResult_native_ctor, self, value, symbol);
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
