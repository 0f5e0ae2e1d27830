// Method descriptions: signature records, first-call resolution, the
// function rule, class and function binding and the naming rules.
#include "vm/abc/MethodInfo.h"

#include "gc/roots/GCWeakRef.h"
#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodSignature.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/verifier/CodeWriter.h"
#include "vm/abc/verifier/MethodVerifier.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/debug/DebugRecords.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/debug/Profiler.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/traits/QCache.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

namespace {

// Takes a method from its raw method_info bytes to a callable state. The first call lands in a
// stub, which builds the signature, then takes the native thunk or verifies the byte-code body,
// stores the final entry and invoker, and calls on through them. Signature records are held weakly
// and may be rebuilt from the bytes, so decisions that must last are kept in m_flags. The
// declaring and activation words hold either a Traits pointer or a scope list marked by bit 0, and
// the two helpers below decode both. Binding fills the declaring word, which signatures and names
// then read.
constexpr uintptr_t kScopeListTag = 1;

// Bit 0 decides how the word is read, so it has to be masked off before the list is used. A bare
// tag with no list behind it gives null, as does a zero word.
Traits* traitsOfWord(uintptr_t word) {
  if (word & kScopeListTag) {
    const auto* list = reinterpret_cast<const ScopeTypeList*>(word & ~kScopeListTag);
    return list ? list->traits : nullptr;
  }
  return reinterpret_cast<Traits*>(word);
}

// A tagged word is the list itself; an untagged one is a traits, whose own declaringScope is the
// answer.
ScopeTypeList* scopeOfWord(uintptr_t word) {
  if (word & kScopeListTag) return reinterpret_cast<ScopeTypeList*>(word & ~kScopeListTag);
  return word ? reinterpret_cast<Traits*>(word)->declaringScope : nullptr;
}

String* concat(AvmCore* core, String* left, const char* right) {
  return core->concatOrNull(left, core->newConstantCString(right));
}

// The vector names of the old naming switch.
String* oldVectorName(AvmCore* core, String* name) {
  // The whole text has to match: "Vector.<int>" becomes "Vector$int", while "Vector.<String>"
  // matches no row and is returned unchanged.
  static constexpr const char* kNames[][2] = {{"Vector.<Number>", "Vector$double"},
                                              {"Vector.<int>", "Vector$int"},
                                              {"Vector.<uint>", "Vector$uint"},
                                              {"Vector.<*>", "Vector$object"}};
  for (const auto& pair : kNames) {
    if (name->equalsLatin1(pair[0])) return core->newConstantCString(pair[1]);
  }
  return name;
}

}  // namespace

// A new method starts on the two resolving stubs. The signature reference starts as the
// collector's empty weak reference, not null, so getMethodSignature can call get() on it without a
// test.
MethodInfo::MethodInfo(PoolObject* pool, int32_t methodId, const uint8_t* abcInfo, uint32_t flags)
    : m_entry(&resolveOnFirstCall),
      m_invoker(&resolveOnFirstInvoke),
      m_signatureRef(pool->core->gc()->emptyWeakRef()),
      m_pool(pool),
      m_abcInfo(abcInfo),
      m_flags(flags),
      m_methodId(methodId) {}

MethodInfo* MethodInfo::create(PoolObject* pool, int32_t methodId, const uint8_t* abcInfo, uint32_t flags) {
  return new (pool->core->gc()) MethodInfo(pool, methodId, abcInfo, flags);
}

// The entry is left on its first-call stub here; resolveAndBind later sees NATIVE_ENTRY and
// installs the thunk stored now.
void MethodInfo::setNativeImpl(MethodEntry thunk, AotFunction handler, intptr_t handlerAdjust) {
  m_thunk = thunk;
  m_handler = handler;
  m_handlerAdjust = handlerAdjust;
  m_flags |= NATIVE_ENTRY | NATIVE_MARK | NATIVE_ONLY | NEEDS_DXNS;
}

void MethodInfo::setCompiledImpl(MethodEntry thunk, AotFunction function) {
  setNativeImpl(thunk, function, 0);
  m_flags |= COMPILED;
}

void MethodInfo::setActivation(Traits* traits) {
  gc::GC::writeBarrier(m_pool->core->gc(), this, &m_activation, traits);
}

// The tag relies on list pointers having bit 0 clear. The tagged word, not the plain pointer, is
// what gets stored.
void MethodInfo::setActivation(ScopeTypeList* list) {
  gc::GC::writeBarrier(m_pool->core->gc(), this, &m_activation,
                       reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(list) | kScopeListTag));
}

Traits* MethodInfo::declaringTraits() const { return traitsOfWord(m_declaring); }
ScopeTypeList* MethodInfo::declaringScope() const { return scopeOfWord(m_declaring); }
Traits* MethodInfo::activationTraits() const { return traitsOfWord(m_activation); }
ScopeTypeList* MethodInfo::activationScope() const { return scopeOfWord(m_activation); }

// ---- signatures ----

MethodSignatureRecord* MethodInfo::getMethodSignature(Toplevel* toplevel) {
  // The record can be gone between two calls, in which case it is built again. A null toplevel
  // makes that build raise no errors.
  if (auto* record = static_cast<MethodSignatureRecord*>(m_signatureRef->get())) return record;
  return buildSignature(toplevel);
}

// One cursor walks the bytes in their fixed order (parameter count, return type, parameter types,
// name, flags, options), so no read may be dropped or moved.
MethodSignatureRecord* MethodInfo::buildSignature(Toplevel* toplevel) {
  AvmCore* core = m_pool->core;
  gc::GC* gc = core->gc();
  Traits** builtin = core->builtinTraits().traits;
  const uint8_t* p = m_abcInfo;
  const uint32_t paramCount = p ? readU30(p) : 0;
  MethodSignatureRecord* ms = MethodSignatureRecord::create(gc, paramCount, m_flags & HAS_OPTIONAL);
  // One slot for the receiver plus one for each parameter: two parameters give 3 values, from
  // which the argument area is sized.
  int32_t values = 1 + int32_t(paramCount);
  if (p) {
    // The return type is the one place where void is accepted; parameters pass false.
    ms->returnTraits = m_pool->resolveTypeName(readU30(p), toplevel, true);
    // Slot 0 is the receiver. A method not bound to a class, such as a function, takes Object.
    ms->setParamTraits(0, (m_flags & BOUND_TO_CLASS) ? declaringTraits() : builtin[kBuiltinObject]);
    uint32_t untyped = 0;
    for (uint32_t i = 1; i <= paramCount; ++i) {
      Traits* t = m_pool->resolveTypeName(readU30(p), toplevel, false);
      ms->setParamTraits(int32_t(i), t);
      if (!t) ++untyped;
    }
    // The function rule waits for a toplevel because without one an unknown class also resolves to
    // null and would be counted as untyped. A function with two untyped parameters and no return
    // type gets both made optional; if one of them has a type, nothing changes. The flags stay
    // set, so a rebuild allocates room for defaults at once.
    if (toplevel && (m_flags & FUNCTION_METHOD)) {
      if (paramCount == 0) {
        m_flags |= IGNORE_EXTRA_ARGS;
      } else if (!(m_flags & HAS_OPTIONAL) && !ms->returnTraits && untyped == paramCount) {
        m_flags |= ALL_OPTIONAL | HAS_OPTIONAL | IGNORE_EXTRA_ARGS;
        // The first record was allocated without default atoms and its tail cannot grow, so the
        // types are copied into a new one, receiver included.
        MethodSignatureRecord* wider = MethodSignatureRecord::create(gc, paramCount, true);
        wider->returnTraits = ms->returnTraits;
        for (uint32_t i = 0; i <= paramCount; ++i)
          wider->setParamTraits(int32_t(i), ms->paramTraits(int32_t(i)));
        ms = wider;
      }
    }
    ms->paramCount = int32_t(paramCount);
    // This test must come before HAS_OPTIONAL. The function rule sets both flags, but such a
    // method has no option list in its bytes to read.
    if (m_flags & ALL_OPTIONAL) {
      ms->optionalCount = int32_t(paramCount);
      for (uint32_t k = 0; k < paramCount; ++k) ms->setDefault(int32_t(k), kUndefinedAtom);
    } else if (m_flags & HAS_OPTIONAL) {
      // The name and flag byte stand before the option list and are stepped over to reach it.
      readU30(p);  // name
      ++p;         // flags
      uint32_t optionCount = readU30(p);
      // More options than parameters would overrun the record.
      if (optionCount > paramCount) {
        // Without a toplevel the count is cut instead: 5 options over 3 parameters are read as 3.
        if (toplevel) throwVmError(core, toplevel, ErrorClass::kVerifyError, kCorruptByteCode);
        optionCount = paramCount;
      }
      ms->optionalCount = int32_t(optionCount);
      for (uint32_t k = 0; k < optionCount; ++k) {
        const uint32_t index = readU30(p);
        const uint8_t kind = *p++;
        // Options belong to the last parameters. With 5 parameters and 2 options, k = 0 is
        // parameter 4 and k = 1 is parameter 5.
        Traits* type = ms->paramTraits(int32_t(paramCount - optionCount + 1 + k));
        ms->setDefault(int32_t(k), m_pool->getLegalDefaultValue(toplevel, index, kind, type));
      }
    }
    // Native methods and methods without body bytes keep the zero frame fields of a fresh record.
    if (!(m_flags & NATIVE_ENTRY) && m_body) {
      const uint8_t* b = m_body;
      ms->maxStack = int32_t(readU30(b));
      ms->localCount = int32_t(readU30(b));
      const auto initScope = int32_t(readU30(b));
      // The body gives its scope limit counted from the outer scopes, so the initial depth is
      // taken off: a limit of 7 with an initial depth of 3 leaves 4.
      ms->scopeDepth = int32_t(readU30(b)) - initScope;
      // Read just to move the cursor on to the first code byte.
      readU30(b);  // code_length
      ms->codeStart = b;
      const int32_t sum = ms->localCount + ms->scopeDepth + ms->maxStack;
      // Rounded up to an even number of slots: a sum of 9 gives 10, a sum of 8 stays 8.
      ms->frameSize = sum + (sum & 1);
    }
  } else {
    // Without method_info bytes the method is taken to have a receiver, no parameters and a void
    // result.
    ms->returnTraits = builtin[kBuiltinVoid];
    ms->setParamTraits(0, declaringTraits());
    ms->maxStack = 2;
    ms->localCount = 1;
    values = 1;
  }
  ms->argAreaSize = int32_t(argumentAreaBytes(uint32_t(values)));
  // Copied last, so that flags added by the function rule are included.
  ms->flagsCopy = m_flags;
  gc::GC::writeBarrier(gc, this, &m_signatureRef, gc::GC::getWeakRef(ms));
  if (core->msCache) core->msCache->add(ms);
  return ms;
}

// RESOLVED is set after the checks, so a signature that throws is tried again on the next call.
void MethodInfo::resolveSignature(Toplevel* toplevel) {
  if (m_flags & RESOLVED) return;
  MethodSignatureRecord* ms = buildSignature(toplevel);
  // A scope limit below the initial depth shows up here as a negative number: 3 with an initial
  // depth of 5 gives -2.
  if (!(m_flags & NATIVE_ENTRY) && (ms->frameSize < 0 || ms->localCount < 0 || ms->scopeDepth < 0)) {
    throwVmError(m_pool->core, toplevel, ErrorClass::kVerifyError, kCorruptByteCode);
  }
  if (Traits* receiver = ms->receiverType(); receiver && receiver->isInterface()) m_flags |= NATIVE_ONLY;
  m_flags |= RESOLVED;
  Traits* number = m_pool->core->builtinTraits().traits[kBuiltinNumber];
  // The null test on number matters, since a `*` result is also null and would otherwise equal a
  // missing Number traits. An entry that has already left the plain stub is not touched.
  if (number && ms->returnTraits == number && m_entry == &resolveOnFirstCall)
    m_entry = &resolveOnFirstCallDouble;
}

// Either installs both the final entry and the final invoker or throws before changing them to
// final ones.
void MethodInfo::resolveAndBind(Toplevel* toplevel, AbcEnv* abcEnv) {
  resolveSignature(toplevel);
  // Fetched separately because resolveSignature may return at once, and the weakly held record may
  // have to be rebuilt.
  MethodSignatureRecord* ms = getMethodSignature(toplevel);
  Traits* number = m_pool->core->builtinTraits().traits[kBuiltinNumber];
  const bool returnsNumber = number && ms->returnTraits == number;
  if (m_flags & NATIVE_ENTRY) {
    // The profiler is looked at while binding, not on each call, so an installed thunk runs
    // without that test.
    if (!m_pool->core->profiler()) m_entry = m_thunk;
    else m_entry = returnsNumber ? &debugEnterNativeDouble : &debugEnterNative;
    // Never left on the resolving stub, which would call itself again.
    MethodInvoker invoker = m_pool->core->nativeInvoker;
    m_invoker = invoker ? invoker : &velmora::nativeInvoker;
    return;
  }
  // Neither native code nor body bytes: there is nothing to run, and the error names the method
  // with "()" after it.
  if (!m_body) {
    String* name = concat(m_pool->core, getMethodName(), "()");
    throwVmError(m_pool->core, toplevel, ErrorClass::kVerifyError, kMethodNotImplemented, name);
  }
  // The body is verified once (its VerifyError surfaces here, and the
  // method keeps its first-call stubs); with no interpreter behind the
  // verifier the method then only raises its error when entered.
  {
    MethodVerifier verifier(this, toplevel, abcEnv);
    CodeWriter writer;
    verifier.run(&writer);
    writer.finish();
  }
  m_entry = returnsNumber ? &noCodeEntryDouble : &noCodeEntry;
  bool typed = false;
  // Counting starts at 1 because the receiver's type does not matter here. One typed parameter is
  // enough to need the coercing invoker.
  for (int32_t i = 1; i <= ms->paramCount; ++i) typed |= ms->paramTraits(i) != nullptr;
  m_invoker = typed ? &noCodeInvokerTyped : &noCodeInvoker;
}

// ---- the stubs ----

ArgumentSlot MethodInfo::resolveAndCall(MethodEnv* env, int32_t argc, ArgumentSlot* args) {
  MethodInfo* method = env->method();
  method->resolveAndBind(env->toplevel(), env->abcEnv());
  // Updating the environment as well lets later calls through env->entry skip the stub. If binding
  // throws, the stub stays in place and the next call resolves again.
  env->entry = method->m_entry;
  return method->m_entry(env, argc, args);
}

ArgumentSlot MethodInfo::resolveOnFirstCall(MethodEnv* env, int32_t argc, ArgumentSlot* args) {
  return resolveAndCall(env, argc, args);
}

ArgumentSlot MethodInfo::resolveOnFirstCallDouble(MethodEnv* env, int32_t argc, ArgumentSlot* args) {
  return resolveAndCall(env, argc, args);
}

// The boxed path continues through the invoker with the same atoms, but also stores the native
// entry in the environment, so both ways of calling are settled together.
Atom MethodInfo::resolveOnFirstInvoke(MethodEnv* env, int32_t argc, Atom* atoms) {
  MethodInfo* method = env->method();
  method->resolveAndBind(env->toplevel(), env->abcEnv());
  env->entry = method->m_entry;
  return method->m_invoker(env, argc, atoms);
}

ArgumentSlot MethodInfo::debugEnterNative(MethodEnv* env, int32_t argc, ArgumentSlot* args) {
  MethodInfo* method = env->method();
  AvmCore* core = method->m_pool->core;
  // Lives until this function returns, so the thunk runs with its call on the stack.
  CallStackEntry entry(core, env, method);
  env->noteEntry();
  const ArgumentSlot result = method->m_thunk(env, argc, args);
  if (Debugger* debugger = core->debugger(); debugger && debugger->enabled()) [[unlikely]] {
    const Sampler* sampler = core->sampler();
    // The exit is reported when there is no sampler or it is not sampling. A thunk that throws
    // does not get here.
    if (!sampler || !sampler->sampling()) debugger->exitMethod(method);
  }
  return result;
}

// The result is passed on as raw bits, so a double needs no conversion.
ArgumentSlot MethodInfo::debugEnterNativeDouble(MethodEnv* env, int32_t argc, ArgumentSlot* args) {
  return debugEnterNative(env, argc, args);
}

ArgumentSlot MethodInfo::noCodeEntry(MethodEnv* env, int32_t, ArgumentSlot*) {
  throwVmError(env->core(), env->toplevel(), ErrorClass::kVerifyError, kCorruptByteCode);
}

ArgumentSlot MethodInfo::noCodeEntryDouble(MethodEnv* env, int32_t argc, ArgumentSlot* args) {
  return noCodeEntry(env, argc, args);
}

void MethodInfo::checkArgumentCount(MethodEnv* env, int32_t argc) {
  MethodInfo* method = env->method();
  MethodSignatureRecord* ms = method->getMethodSignature();
  // The count leaves out the receiver. With 3 parameters, 1 of them optional, 2 and 3 are
  // accepted, 1 is too few, and 4 is too many unless a flag in kExtraArgsMask is set.
  const bool tooMany = argc > ms->paramCount && !(method->m_flags & kExtraArgsMask);
  if (!tooMany && argc >= ms->requiredCount()) return;
  AvmCore* core = env->core();
  String* name = method->getMethodName();
  String* shown = name ? concat(core, name, "()") : core->newConstantCString("?()");
  throwVmError(core, env->toplevel(), ErrorClass::kArgumentError, kArgumentCountMismatch, shown,
               core->intToString(ms->requiredCount()), core->intToString(argc));
}

Atom MethodInfo::noCodeInvoker(MethodEnv* env, int32_t argc, Atom*) {
  MethodInfo* method = env->method();
  if (!(method->m_flags & NATIVE_ENTRY)) method->resolveSignature(env->toplevel());
  // Checked first, so a wrong count gives an ArgumentError before the VerifyError below.
  checkArgumentCount(env, argc);
  throwVmError(env->core(), env->toplevel(), ErrorClass::kVerifyError, kCorruptByteCode);
}

Atom MethodInfo::noCodeInvokerTyped(MethodEnv* env, int32_t argc, Atom* atoms) {
  MethodInfo* method = env->method();
  if (!(method->m_flags & NATIVE_ENTRY)) method->resolveSignature(env->toplevel());
  checkArgumentCount(env, argc);
  // Arguments are coerced when the environment's scope types are the ones the method was declared
  // with; a failing coercion then surfaces before the VerifyError.
  if (method->declaringScope() == (env->scope() ? env->scope()->scopeTypeChain : nullptr)) {
    MethodSignatureRecord* ms = method->getMethodSignature();
    // Extra arguments have no parameter type, so the loop stops at the smaller count. atoms[0] is
    // the receiver and is left alone.
    const int32_t n = argc < ms->paramCount ? argc : ms->paramCount;
    for (int32_t i = 1; i <= n; ++i)
      atoms[i] = Toplevel::coerceIn(env->toplevel(), atoms[i], ms->paramTraits(i));
  }
  throwVmError(env->core(), env->toplevel(), ErrorClass::kVerifyError, kCorruptByteCode);
}

// ---- binding ----

bool MethodInfo::bindToTraits(Traits* traits) {
  // Set even when the binding below is refused, because makeFunctionMethod rejects a method that
  // was ever offered to a class.
  m_flags |= BIND_ATTEMPTED;
  // The first binding wins. A later one changes nothing but the flag above and returns false, with
  // a warning in verbose mode.
  if (m_declaring) {
    if (m_pool->verbose) {
      AvmCore* core = m_pool->core;
      Traits* present = declaringTraits();
      core->console().writeCString("WARNING: method ").writeString(getMethodName());
      core->console().writeCString(" was already bound to ");
      if (present) core->console().writeString(present->formatName(core));
      else core->console().writeChar('*');
      core->console().writeChar('\n');
    }
    return false;
  }
  // buildSignature takes the receiver type from this word once BOUND_TO_CLASS is set, so a class
  // has to be bound before the signature is built.
  gc::GC::writeBarrier(m_pool->core->gc(), this, &m_declaring, traits);
  m_flags |= BOUND_TO_CLASS;
  return true;
}

Traits* MethodInfo::makeFunctionMethod(Toplevel* toplevel, ScopeTypeList* list) {
  if (m_flags & BIND_ATTEMPTED)
    throwVmError(m_pool->core, toplevel, ErrorClass::kVerifyError, kCorruptByteCode);
  gc::GC* gc = m_pool->core->gc();
  // The function was bound before: its old signature is dropped and RESOLVED cleared, so that
  // resolveSignature below does its work again.
  if (m_declaring) {
    m_flags &= ~RESOLVED;
    m_declaring = 0;
    gc::GC::writeBarrier(gc, this, &m_signatureRef, gc->emptyWeakRef());
  }
  // The flag must be set before resolving, since the function rule tests it. The list is stored
  // after that, so a signature that throws leaves the method unbound.
  m_flags |= FUNCTION_METHOD;
  resolveSignature(toplevel);
  gc::GC::writeBarrier(gc, this, &m_declaring,
                       reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(list) | kScopeListTag));
  return declaringTraits();
}

Traits* MethodInfo::resolveActivationTraits(Toplevel* toplevel) {
  Traits* activation = activationTraits();
  if (!activation) return nullptr;
  ScopeTypeList* list = declaringScope();
  // The activation has to be the list's own traits. If another traits stands there, a copy
  // carrying the activation is used and the shared list stays as it is.
  if (list && list->traits != activation) {
    list = list ? list->cloneWithNewTraits(gc::GC::gcOf(list), activation) : nullptr;
  }
  activation->resolveWithBases(toplevel);
  activation->declaringScope = list;
  // The word changes from a plain traits to a tagged list, from which activationTraits and
  // activationScope can both be answered.
  setActivation(list);
  return activation;
}

// ---- names ----

void MethodInfo::setRegisterName(int32_t index, String* name) {
  const gc::PointerList<MethodDebugRecord*>& records = m_pool->debuggerRecords;
  if (m_methodId < 0 || uint32_t(m_methodId) >= records.length()) return;
  MethodDebugRecord* record = records[uint32_t(m_methodId)];
  if (!record || index < 0 || uint32_t(index) >= record->registerCount()) return;
  AvmCore* core = m_pool->core;
  // An unnamed register holds the core's undefined string itself, so a pointer comparison finds
  // it. The first name given stays; later ones are ignored.
  if (record->registerName(uint32_t(index)) != core->undefinedString()) return;
  record->setRegisterName(uint32_t(index), core->internString(name));
}

String* MethodInfo::nameWithTraits(Traits* traits, bool allNamespaces) {
  // A traits' display name has one form only, so the all-namespaces flag
  // changes nothing here.
  (void)allNamespaces;
  AvmCore* core = m_pool->core;
  // Method 7 becomes "MethodInfo-7" when names are switched off or nothing better is known.
  auto fallback = [&] {
    return core->concatOrNull(core->newConstantCString("MethodInfo-"), core->intToString(m_methodId));
  };
  if (!core->methodNamesEnabled) return fallback();
  // A method without id (an activation's initializer) has no name of its
  // own but is still named by the traits it initializes.
  String* name = m_methodId >= 0 ? m_pool->getMethodNameString(uint32_t(m_methodId)) : nullptr;
  // An empty name and a null one differ: empty is shown as the anonymous constant, null means no
  // name is known.
  if (name && name->length() == 0) name = core->constant(kAnonymousString);
  if (!traits) return name ? name : fallback();
  String* text = traits->formatName(core);
  if (core->oldVectorNames) text = oldVectorName(core, text);
  // Comes before the test for a missing name, as an initializer is named from its traits alone.
  if (traits->init == this) {
    if (traits->posType() == kTraitsClass) return concat(core, text, "cinit");
    if (traits->posType() == kTraitsScript) return concat(core, text, "$init");
    return text;
  }
  if (!name) return fallback();
  // With a traits text of A and the name x, a getter reads "A/get x", a setter "A/set x" and a
  // plain method "A/x".
  const char* separator = (m_flags & IS_GETTER) ? "/get " : (m_flags & IS_SETTER) ? "/set " : "/";
  return core->concatOrNull(concat(core, text, separator), name);
}

}  // namespace velmora
