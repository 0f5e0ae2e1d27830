// The sampler's compiled members: the records' constructors (each sets its
// own Number slots to NaN, then runs its base constructor), a frame's text,
// the three invocation counts over the one native, and setSamplerCallback
// with the wrapper it hands to the sampler.
// Invariant: an exception of the script's callback never reaches the
// sampler; the wrapper reports it only as the result false.
#include <cmath>

#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/system/Sampling.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

// The records' slots are constants, so they are written in place.
void storeNaN(MethodEnv* env, ScriptObject* self, std::initializer_list<uint32_t> slots) {
  for (uint32_t slotId : slots) builtin::storeSlot(self, slotId, env->core()->doubleToAtom(std::nan("")));
}

Atom constructSample(MethodEnv* env, ScriptObject* self, std::initializer_list<uint32_t> numberSlots) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeNaN(env, self, numberSlots);
  constructBase(env, self);
  return kAtomUndefined;
}

// kind 0: methods, 1: getters, 2: setters.
double invocationCount(MethodEnv* env, ScriptObject* self, Atom obj, ScriptObject* qname, uint32_t kind) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return callByName<AotValueKind::kNumber>(env, mn::_getInvocationCount, self, obj, qname, kind);
}

}  // namespace

Atom Methods::StackFrame_ctor(MethodEnv* env, ScriptObject* self) {
  return constructSample(env, self, {slot::StackFrame_scriptID});
}

Atom Methods::Sample_ctor(MethodEnv* env, ScriptObject* self) {
  return constructSample(env, self, {slot::Sample_time});
}

Atom Methods::NewObjectSample_ctor(MethodEnv* env, ScriptObject* self) {
  return constructSample(env, self, {slot::NewObjectSample_id});
}

Atom Methods::DeleteObjectSample_ctor(MethodEnv* env, ScriptObject* self) {
  return constructSample(env, self, {slot::DeleteObjectSample_id, slot::DeleteObjectSample_size});
}

// name(), then [file:line] when the file is a text that is not empty; the
// name goes through the string conversion, so a missing one reads "null".
String* Methods::StackFrame_toString(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  AvmCore* core = env->core();
  auto text = [&](uint32_t index) { return builtin::blockString(env, index); };
  String* result =
      String::concat(atomToString(core, slotAtom(self, slot::StackFrame_name)), text(str::stackFrameCall));
  const Atom file = slotAtom(self, slot::StackFrame_file);
  if (!atomIsString(file) || static_cast<String*>(atomPtr(file))->length() == 0) return result;
  result = String::concat(result, text(str::stackFrameOpen));
  result = String::concat(result, static_cast<String*>(atomPtr(file)));
  result = String::concat(result, text(str::stackFrameColon));
  result = String::concat(result, atomToString(core, slotAtom(self, slot::StackFrame_line)));
  return String::concat(result, text(str::stackFrameClose));
}

double Methods::getInvocationCount(MethodEnv* env, ScriptObject* self, Atom obj, ScriptObject* qname) {
  return invocationCount(env, self, obj, qname, 0);
}

double Methods::getGetterInvocationCount(MethodEnv* env, ScriptObject* self, Atom obj, ScriptObject* qname) {
  return invocationCount(env, self, obj, qname, 1);
}

double Methods::getSetterInvocationCount(MethodEnv* env, ScriptObject* self, Atom obj, ScriptObject* qname) {
  return invocationCount(env, self, obj, qname, 2);
}

// The callback and its wrapper live in this call's activation; the wrapper
// closes over it and finds the callback there when the sampler calls it.
void Methods::setSamplerCallback(MethodEnv* env, ScriptObject* self, ScriptObject* f) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* activation = env->newActivationObject();
  if (!activation) aotThrowNullReceiver(env);
  builtin::storeSlot(activation, slot::setSamplerCallback_f, objectAtom(f));
  builtin::storeSlot(activation, slot::setSamplerCallback_wrapper, kAtomUndefined);
  if (!f) {
    callByName<AotValueKind::kVoid>(env, mn::_setSamplerCallback, self, static_cast<ScriptObject*>(nullptr));
    return;
  }
  const Atom scopes[] = {self->asAtom(), activation->asAtom()};
  FunctionObject* wrapper = builtin::closureOver(env, scopes, method::script137_closure_0);
  builtin::storeSlot(activation, slot::setSamplerCallback_wrapper, wrapper->asAtom());
  callByName<AotValueKind::kVoid>(env, mn::_setSamplerCallback, self, static_cast<ScriptObject*>(wrapper));
}

// f() with a null receiver; whatever it throws is caught and discarded.
AotBool Methods::script137_closure_0(MethodEnv* env, Atom) {
  AOT_METHOD_FRAME(env);
  const Atom f =
      builtin::getProperty(env, mn::setSamplerCallback_f, builtin::findStrict(env, mn::setSamplerCallback_f));
  AotBool result = 1;
  aotTryCatch(
      env, nullptr,
      [&] {
        if (!atomIsObject(f)) aotThrowNullReceiver(env);
        Atom argv[1] = {kNullObjectAtom};
        static_cast<ScriptObject*>(atomPtr(f))->call(0, argv);
      },
      [&](Atom) { result = 0; });
  return result;
}

}  // namespace velmora::abc::player
