// MethodInfo: one method of a byte-code block: where its method_info and
// method_body bytes are, its flags, whom it is bound to, and which code runs
// when it is called. A method with a native handler or compiled code is
// marked by the parser and carries its thunk; everything else is settled on
// the first call, which builds the signature, completes the flags and
// installs the final entry and invoker.
//
// Invariants: `entry` is a first-call stub until resolution and then
// changes once (to the thunk, a debugging wrapper or the no-code entry);
// `declaring` is set at most once, by class binding or function binding,
// never both. Every entry has one C++ type and returns 64 raw bits (a word
// or a double's bit pattern); a Number method's entry is one of the
// "...Double" functions, so the form of the result stays visible.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "vm/abc/AbcFormat.h"
#include "vm/abc/ArgumentArea.h"
#include "vm/abc/BoxedEntry.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"

namespace gc {
class GCWeakRef;
}

namespace velmora {

class AbcEnv;
class MethodEnv;
class MethodSignatureRecord;
class PoolObject;
class ScopeTypeChain;
using ScopeTypeList = ScopeTypeChain;
class String;
class Toplevel;
class Traits;

// (environment, argument count, native argument area) -> the native result.
using MethodEntry = ArgumentSlot (*)(MethodEnv* env, int32_t argc, ArgumentSlot* args);

class MethodInfo final : public gc::GCTracedObject {
 public:
  enum Flag : uint32_t {
    // The block's flag byte, kept as the low 8 bits.
    NEED_ARGUMENTS = kMethodNeedArguments,
    NEED_ACTIVATION = kMethodNeedActivation,
    NEED_REST = kMethodNeedRest,
    HAS_OPTIONAL = kMethodHasOptional,
    IGNORE_EXTRA_ARGS = kMethodIgnoreExtraArgs,
    NATIVE_ENTRY = kMethodNative,
    SET_DXNS = kMethodSetDxns,
    HAS_PARAM_NAMES = kMethodHasParamNames,
    IS_GETTER = 0x100,
    IS_SETTER = 0x200,
    IS_OVERRIDE = 0x400,
    BUILTIN_METHOD = 0x800,
    NATIVE_MARK = 0x2000,
    HAS_EXCEPTIONS = 0x4000,
    NEEDS_DXNS = 0x8000,
    VERIFIED = 0x10000,
    VERIFY_QUEUED = 0x20000,
    IS_FINAL = 0x40000,
    BOUND_TO_CLASS = 0x80000,
    NATIVE_ONLY = 0x100000,
    RESOLVED = 0x200000,
    ALL_OPTIONAL = 0x1000000,
    FUNCTION_METHOD = 0x2000000,
    COMPILED = 0x4000000,
    BIND_ATTEMPTED = 0x8000000,
  };
  // Extra arguments are accepted when any of these is set.
  static constexpr uint32_t kExtraArgsMask = NEED_ARGUMENTS | NEED_REST | IGNORE_EXTRA_ARGS;

  // A method of the pool at index methodId (below 0: none) whose
  // method_info bytes start at abcInfo (null: none), with the flag byte.
  static MethodInfo* create(PoolObject* pool, int32_t methodId, const uint8_t* abcInfo, uint32_t flags);

  // ---- what the parser sets ----
  void setBody(const uint8_t* body) { m_body = body; }
  // Marks a native (handler and adjustment from the native table) or a
  // compiled method (handler = the compiled function): NATIVE_ENTRY,
  // NATIVE_MARK, NATIVE_ONLY and NEEDS_DXNS, and COMPILED for compiled code.
  void setNativeImpl(MethodEntry thunk, AotFunction handler, intptr_t handlerAdjust);
  void setCompiledImpl(MethodEntry thunk, AotFunction function);
  void setFlags(uint32_t flags) { m_flags |= flags; }
  void clearFlags(uint32_t flags) { m_flags &= ~flags; }
  // The activation word: traits, or a scope list (stored with bit 0).
  void setActivation(Traits* traits);
  void setActivation(ScopeTypeList* list);

  // ---- accessors ----
  PoolObject* pool() const { return m_pool; }
  uint32_t flags() const { return m_flags; }
  bool hasFlag(uint32_t flag) const { return m_flags & flag; }
  int32_t methodId() const { return m_methodId; }
  const uint8_t* abcInfo() const { return m_abcInfo; }
  const uint8_t* body() const { return m_body; }
  MethodEntry nativeThunk() const { return m_thunk; }
  AotFunction handler() const { return m_handler; }
  intptr_t handlerAdjust() const { return m_handlerAdjust; }
  MethodEntry entry() const { return m_entry; }
  MethodInvoker invoker() const { return m_invoker; }
  // The declaring traits: the bound class side, or a function's declaring
  // list's traits; null when unbound.
  Traits* declaringTraits() const;
  // The declaring scope list: the tagged list, or the declaring traits' own.
  ScopeTypeList* declaringScope() const;
  bool isFunctionBound() const { return m_declaring & 1; }
  Traits* activationTraits() const;
  ScopeTypeList* activationScope() const;
  gc::GCWeakRef* signatureRef() const { return m_signatureRef; }

  // ---- signatures and resolution ----
  MethodSignatureRecord* getMethodSignature(Toplevel* toplevel = nullptr);
  MethodSignatureRecord* peekSignature() { return getMethodSignature(nullptr); }
  void resolveSignature(Toplevel* toplevel);
  void resolveAndBind(Toplevel* toplevel, AbcEnv* abcEnv);

  // The first-call stubs and the no-code entries and invokers.
  static ArgumentSlot resolveOnFirstCall(MethodEnv* env, int32_t argc, ArgumentSlot* args);
  static ArgumentSlot resolveOnFirstCallDouble(MethodEnv* env, int32_t argc, ArgumentSlot* args);
  static Atom resolveOnFirstInvoke(MethodEnv* env, int32_t argc, Atom* atoms);
  static ArgumentSlot noCodeEntry(MethodEnv* env, int32_t argc, ArgumentSlot* args);
  static ArgumentSlot noCodeEntryDouble(MethodEnv* env, int32_t argc, ArgumentSlot* args);
  static Atom noCodeInvoker(MethodEnv* env, int32_t argc, Atom* atoms);
  static Atom noCodeInvokerTyped(MethodEnv* env, int32_t argc, Atom* atoms);
  // The profiling entry wrappers of a native or compiled method, its entry
  // while the core has a profiler: the call on the core's call stack for
  // its duration, the entry noted (MethodEnv::noteEntry), the thunk called,
  // the debugger told of the return; a due sample is taken as the entry
  // leaves. The Double form serves methods of a Number result.
  static ArgumentSlot debugEnterNative(MethodEnv* env, int32_t argc, ArgumentSlot* args);
  static ArgumentSlot debugEnterNativeDouble(MethodEnv* env, int32_t argc, ArgumentSlot* args);
  static bool isNoCodeEntry(MethodEntry entry) {
    return entry == &noCodeEntry || entry == &noCodeEntryDouble;
  }

  // ---- binding ----
  bool bindToTraits(Traits* traits);
  // Binds the method to the class side as its method (bindToTraits without
  // the result).
  void makeMethodOf(Traits* traits) { bindToTraits(traits); }
  Traits* makeFunctionMethod(Toplevel* toplevel, ScopeTypeList* list);
  Traits* resolveActivationTraits(Toplevel* toplevel);

  // ---- names ----
  String* nameWithTraits(Traits* traits, bool allNamespaces = false);
  String* getMethodName(bool allNamespaces = false) {
    return nameWithTraits(declaringTraits(), allNamespaces);
  }
  // Names a register in the method's debugger record, when the record
  // exists, the index lies in its registers and the register is still
  // unnamed ("undefined"); the name is interned.
  void setRegisterName(int32_t index, String* name);

  // Throws ArgumentError #1063 for a count outside the signature's range.
  static void checkArgumentCount(MethodEnv* env, int32_t argc);

 private:
  MethodInfo(PoolObject* pool, int32_t methodId, const uint8_t* abcInfo, uint32_t flags);
  MethodSignatureRecord* buildSignature(Toplevel* toplevel);
  static ArgumentSlot resolveAndCall(MethodEnv* env, int32_t argc, ArgumentSlot* args);

  MethodEntry m_entry;
  MethodInvoker m_invoker;
  gc::GCWeakRef* m_signatureRef;
  uintptr_t m_declaring = 0;   // Traits, or ScopeTypeList | 1
  uintptr_t m_activation = 0;  // Traits, or ScopeTypeList | 1
  PoolObject* m_pool;
  const uint8_t* m_abcInfo;
  uint32_t m_flags;
  int32_t m_methodId;
  const uint8_t* m_body = nullptr;  // method_body bytes of a byte-code method
  MethodEntry m_thunk = nullptr;    // NATIVE_ENTRY: the thunk
  AotFunction m_handler = nullptr;
  intptr_t m_handlerAdjust = 0;
};

}  // namespace velmora
