// The accessibility classes' compiled members. No assistive technology is
// connected here: AccessibilityImplementation answers every query with an
// empty value, except the role and state queries a subclass must override,
// which raise Error 2143 and 2144 by number; AccessibilityProperties starts
// with empty texts, not null.
// Invariant: the base implementation keeps no state beyond its two fields.
#include "library/player/bodies/FixedAnswers.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/bodies/ThrowError.h"
#include "library/player/playerAbc/system/AccessibilityClasses.h"

namespace velmora::abc::player {

Atom Methods::AccessibilityImplementation_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  aotSetPropertyBoolean(env, mn::AccessibilityImplementation_stub, self, 0);
  aotSetPropertyUint(env, mn::AccessibilityImplementation_errno, self, 0);
  return kAtomUndefined;
}

Atom Methods::AccessibilityProperties_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  String* empty = env->core()->emptyString();
  for (uint32_t text : {mn::AccessibilityProperties_name, mn::AccessibilityProperties_description,
                        mn::AccessibilityProperties_shortcut})
    aotSetPropertyString(env, text, self, empty);
  for (uint32_t flag : {mn::AccessibilityProperties_silent, mn::AccessibilityProperties_forceSimple,
                        mn::AccessibilityProperties_noAutoLabeling})
    aotSetPropertyBoolean(env, flag, self, 0);
  return kAtomUndefined;
}

uint32_t Methods::AccessibilityImplementation_get_accRole(MethodEnv* env, ScriptObject* self, uint32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::Error, 2143);
}

uint32_t Methods::AccessibilityImplementation_get_accState(MethodEnv* env, ScriptObject* self, uint32_t) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  throwErrorByName(env, mn::Error, 2144);
}

// X(member, result type, answer, parameter types...)
#define PLUMO_ACCESSIBILITY_ANSWERS(X)                                            \
  X(AccessibilityImplementation_get_accName, String*, nullptr, uint32_t)          \
  X(AccessibilityImplementation_get_accValue, String*, nullptr, uint32_t)         \
  X(AccessibilityImplementation_get_accDefaultAction, String*, nullptr, uint32_t) \
  X(AccessibilityImplementation_accDoDefaultAction, void, void(), uint32_t)       \
  X(AccessibilityImplementation_isLabeledBy, AotBool, 0, ScriptObject*)           \
  X(AccessibilityImplementation_getChildIDArray, ArrayObject*, nullptr)           \
  X(AccessibilityImplementation_accLocation, Atom, kNullObjectAtom, uint32_t)     \
  X(AccessibilityImplementation_get_accSelection, ArrayObject*, nullptr)          \
  X(AccessibilityImplementation_get_accFocus, uint32_t, 0)                        \
  X(AccessibilityImplementation_accSelect, void, void(), uint32_t, uint32_t)

PLUMO_ACCESSIBILITY_ANSWERS(PLUMO_FIXED_ANSWER)
#undef PLUMO_ACCESSIBILITY_ANSWERS

}  // namespace velmora::abc::player
