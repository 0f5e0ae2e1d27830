// Boxed entry: the count and scope rules, unboxing by declared type into
// the native argument area, the call and the boxing of the result.
//
// Invariant: every path that takes collector stack memory releases it in a
// destructor, so a conversion error or a throwing method gives it back.
#include "vm/abc/BoxedEntry.h"

#include <cstdint>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

constexpr size_t kStackSlots = kArgumentAreaStackBytes / kArgumentSlotBytes;

// A scratch run of slots: the caller's stack buffer when it fits, else
// collector stack memory (scanned as a root) released on destruction.
class ScratchSlots {
 public:
  ScratchSlots(gc::GC* gc, ArgumentSlot* stack, size_t count) {
    if (count <= kStackSlots) {
      m_slots = stack;
      return;
    }
    m_slots = static_cast<ArgumentSlot*>(gc->allocStackMemory(count * kArgumentSlotBytes, &m_marker));
    m_heap = true;
  }
  ~ScratchSlots() {
    if (m_heap) m_marker.gc->freeStackMemory(m_marker.top);
  }
  ScratchSlots(const ScratchSlots&) = delete;
  ScratchSlots& operator=(const ScratchSlots&) = delete;
  ArgumentSlot* get() const { return m_slots; }

 private:
  ArgumentSlot* m_slots = nullptr;
  gc::StackMemoryMarker m_marker{};
  bool m_heap = false;
};

uint8_t builtinOf(const Traits* t) { return t ? t->builtinType : uint8_t(kBuiltinAny); }

// Final builtin classes: an argument must be of exactly the declared traits.
constexpr uint32_t kExactTypes = 1u << kBuiltinDate | 1u << kBuiltinMath | 1u << kBuiltinMethodClosure |
                                 1u << kBuiltinQName | 1u << kBuiltinVector | 1u << kBuiltinVectorDouble |
                                 1u << kBuiltinVectorInt | 1u << kBuiltinVectorUint | 1u << kBuiltinXML |
                                 1u << kBuiltinXMLList;

[[noreturn]] void throwCoercionError(MethodEnv* env, Atom atom, Traits* declared) {
  AvmCore* core = env->core();
  throwVmError(core, env->toplevel(), ErrorClass::kTypeError, kTypeCoercionFailed, core->formatAtom(atom),
               declared->formatName(core));
}

ArgumentSlot pointerSlot(const void* p) { return argumentSlotFromWord(reinterpret_cast<uintptr_t>(p)); }

// The signature, after resolving it on first use.
MethodSignatureRecord* resolvedSignature(MethodEnv* env) {
  MethodInfo* method = env->method();
  if (!method->hasFlag(MethodInfo::RESOLVED)) method->resolveSignature(env->toplevel());
  return method->getMethodSignature(env->toplevel());
}

// The count rule, then the scope rule.
MethodSignatureRecord* checkedSignature(MethodEnv* env, int32_t argc) {
  MethodSignatureRecord* ms = resolvedSignature(env);
  MethodInfo* method = env->method();
  const bool tooMany = argc > ms->paramCount && !(method->flags() & MethodInfo::kExtraArgsMask);
  if (tooMany || argc < ms->requiredCount()) throwArgumentCountError(env, argc);
  if (!method->declaringTraits() ||
      method->declaringScope() != (env->scope() ? env->scope()->scopeTypeChain : nullptr)) {
    throwVmError(env->core(), env->toplevel(), ErrorClass::kVerifyError, kCorruptByteCode);
  }
  return ms;
}

// Steps shared by the three entries once the rules hold: fill the area from
// arg(i) (i = 1..argc), call the entry and box the result.
template <class ArgAt>
Atom callWithArea(MethodEnv* env, MethodSignatureRecord* ms, Atom receiver, int32_t argc, ArgAt argAt) {
  const int32_t declared = argc < ms->paramCount ? argc : ms->paramCount;
  const int32_t extra = argc > ms->paramCount ? argc - ms->paramCount : 0;
  const size_t slots = size_t(ms->argAreaSize) / kArgumentSlotBytes + size_t(extra);
  ArgumentSlot stack[kStackSlots];
  ScratchSlots area(env->core()->gc(), stack, slots);
  ArgumentSlot* cursor = area.get();
  *cursor++ = unboxReceiver(receiver, ms->receiverType());
  for (int32_t i = 1; i <= declared; ++i) cursor = unboxArgument(env, argAt(i), ms->paramTraits(i), cursor);
  for (int32_t i = ms->paramCount + 1; i <= argc; ++i) *cursor++ = argumentSlotFromWord(argAt(i));
  const ArgumentSlot result = env->call(argc, area.get());
  return boxResult(env, result, ms->returnTraits);
}

// The two direct entries: no arguments go straight to the invoker; a
// method without code gets the atoms its invoker expects (it throws).
template <class ArgAt>
Atom enterBoxed(MethodEnv* env, Atom receiver, int32_t argc, ArgAt argAt) {
  if (argc == 0) {
    Atom only[1] = {receiver};
    return env->method()->invoker()(env, 0, only);
  }
  MethodSignatureRecord* ms = checkedSignature(env, argc);
  if (!MethodInfo::isNoCodeEntry(env->method()->entry())) return callWithArea(env, ms, receiver, argc, argAt);
  ArgumentSlot stack[kStackSlots];
  ScratchSlots atoms(env->core()->gc(), stack, size_t(argc) + 1);
  Atom* all = reinterpret_cast<Atom*>(atoms.get());
  all[0] = receiver;
  for (int32_t i = 1; i <= argc; ++i) all[i] = argAt(i);
  return env->method()->invoker()(env, argc, all);
}

// How enterWithArray reads its argument array. An Array instance gives its
// own length, and its dense elements are read in place; since converting an
// argument may run code that shortens the array, each read checks the dense
// count again. Any other object gives its public "length" (ToUint32) and its
// elements by index.
class ArgumentArray {
 public:
  ArgumentArray(MethodEnv* env, ScriptObject* object) : m_object(object) {
    if (ArrayClass* arrays = env->toplevel()->arrayClass()) m_array = arrays->asArray(object->asAtom());
  }
  uint32_t length() const {
    if (m_array) return m_array->getLength();
    return atomToUint32(m_object->getAtomProperty(m_object->core()->constant(kLengthString)->asAtom()));
  }
  Atom at(uint32_t index) const {
    if (m_array && index < m_array->denseCount()) return m_array->dense()[index];
    return m_object->getUintProperty(index);
  }

 private:
  ScriptObject* m_object;
  ArrayObject* m_array = nullptr;
};

}  // namespace

void throwArgumentCountError(MethodEnv* env, int32_t argc) {
  if (env->method()) MethodInfo::checkArgumentCount(env, argc);
  // A count that satisfies the signature, or no method: the error still
  // has to be raised, with the empty name.
  AvmCore* core = env->core();
  MethodSignatureRecord* ms = env->method() ? env->method()->getMethodSignature() : nullptr;
  throwVmError(core, env->toplevel(), ErrorClass::kArgumentError, kArgumentCountMismatch, core->emptyString(),
               core->intToString(ms ? ms->requiredCount() : 0), core->intToString(argc));
}

ArgumentSlot unboxReceiver(Atom receiver, Traits* declared) {
  switch (builtinOf(declared)) {
    case kBuiltinAny:
    case kBuiltinVoid:
    case kBuiltinObject:
      return argumentSlotFromWord(receiver);
    case kBuiltinBoolean:
      return receiver > 7 ? 1 : 0;
    case kBuiltinInt:
      return argumentSlotFromInt(atomToInt32(receiver));
    case kBuiltinUint:
      return argumentSlotFromUint(atomToUint32(receiver));
    case kBuiltinNumber:
      return argumentSlotFromDouble(atomToNumber(receiver));
    default:
      return pointerSlot(atomPtr(receiver));
  }
}

ArgumentSlot* unboxArgument(MethodEnv* env, Atom atom, Traits* declared, ArgumentSlot* cursor) {
  const uint8_t type = builtinOf(declared);
  switch (type) {
    case kBuiltinAny:
      *cursor = argumentSlotFromWord(atom);
      break;
    case kBuiltinBoolean:
      *cursor = atomToBoolean(atom) ? 1 : 0;
      break;
    case kBuiltinInt:
      *cursor = argumentSlotFromInt(atomToInt32(atom));
      break;
    case kBuiltinUint:
      *cursor = argumentSlotFromUint(atomToUint32(atom));
      break;
    case kBuiltinNumber:
      *cursor = argumentSlotFromDouble(atomToNumber(atom));
      break;
    case kBuiltinObject:
      *cursor = argumentSlotFromWord(atomIsUndefined(atom) ? kNullObjectAtom : atom);
      break;
    case kBuiltinString:
      *cursor = atomIsNullOrUndefined(atom) ? 0 : pointerSlot(atomToString(env->core(), atom));
      break;
    case kBuiltinNamespace:
      if (atomIsNullOrUndefined(atom)) {
        *cursor = 0;
      } else if (atomIsNamespace(atom)) {
        *cursor = pointerSlot(atomPtr(atom));
      } else {
        throwCoercionError(env, atom, declared);
      }
      break;
    case kBuiltinNull:
    case kBuiltinVoid:
      *cursor = 0;
      break;
    default: {
      if (atomIsNullOrUndefined(atom)) {
        *cursor = 0;
        break;
      }
      const bool exact = kExactTypes & (1u << type);
      if (!atomIsObject(atom)) throwCoercionError(env, atom, declared);
      Traits* actual = atomObject(atom)->traits();
      if (exact ? actual != declared : !actual->isSubtypeOf(declared))
        throwCoercionError(env, atom, declared);
      *cursor = pointerSlot(atomPtr(atom));
      break;
    }
  }
  return cursor + 1;
}

Atom boxResult(MethodEnv* env, ArgumentSlot result, Traits* returnTraits) {
  AvmCore* core = env->core();
  switch (builtinOf(returnTraits)) {
    case kBuiltinAny:
    case kBuiltinObject:
    case kBuiltinVoid:
      return Atom(argumentSlotToWord(result));
    case kBuiltinBoolean:
      return booleanAtom(argumentSlotToUint(result) != 0);
    case kBuiltinInt:
      return core->intToAtom(argumentSlotToInt(result));
    case kBuiltinUint:
      return core->uintToAtom(argumentSlotToUint(result));
    case kBuiltinNumber:
      return core->doubleToAtom(argumentSlotToDouble(result));
    case kBuiltinString:
      return argumentSlotToWord(result) | kStringType;
    case kBuiltinNamespace:
      return argumentSlotToWord(result) | kNamespaceType;
    default:
      return argumentSlotToWord(result) | kObjectType;
  }
}

Atom enterWithAtoms(MethodEnv* env, Atom receiver, int32_t argc, const Atom* argv) {
  return enterBoxed(env, receiver, argc, [argv](int32_t i) { return argv[i - 1]; });
}

Atom enterWithArray(MethodEnv* env, Atom receiver, ScriptObject* object) {
  const ArgumentArray array(env, object);
  const uint32_t length = array.length();
  // More arguments than any signature can name is a count error, not an
  // allocation of the array's whole length.
  const int32_t argc = length > uint32_t(INT32_MAX / 2) ? INT32_MAX / 2 : int32_t(length);
  return enterBoxed(env, receiver, argc, [&array](int32_t i) { return array.at(uint32_t(i - 1)); });
}

Atom nativeInvoker(MethodEnv* env, int32_t argc, Atom* atoms) {
  MethodSignatureRecord* ms = checkedSignature(env, argc);
  return callWithArea(env, ms, atoms[0], argc, [atoms](int32_t i) { return atoms[i]; });
}

}  // namespace velmora
