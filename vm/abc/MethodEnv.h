// MethodEnv: the run-time instance of one method in one place, a method
// joined to the scope chain it runs under. Every call goes through the
// environment's entry word; it starts as the delegation stub, which copies
// the method's current entry on the first call. ScriptMethodEnv (a script
// initialiser's, with the script's global object) and FunctionMethodEnv (a
// function closure's) add one word each.
//
// Invariant: `activationOrClosures` only moves forward: 0, then tag 0 (the
// activation vtable) or tag 1 (the closure table), then tag 2 (a pair of
// both); the script flag (bit 2) is fixed at creation and kept through
// every change. The pointer part is the word with its low 3 bits cleared.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "vm/abc/ArgumentArea.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/values/Atom.h"
#include "vm/core/runtime/ScopeChain.h"

namespace velmora {

class AbcEnv;
struct AotCallSites;
class Multiname;
class ScopeChain;
class ScriptObject;
class Toplevel;
class Traits;
class VTable;
class WeakKeyHashtable;
using RuntimeScopeChain = ScopeChain;

// The pair an environment keeps when it has built both its activation
// vtable and its closure table.
struct ActivationClosurePair : gc::GCTracedObject {
  VTable* activation = nullptr;
  WeakKeyHashtable* closures = nullptr;  // receiver -> method closure
};

class MethodEnv : public gc::GCTracedObject {
 public:
  // Tags of activationOrClosures.
  static constexpr uintptr_t kActivationTag = 0;
  static constexpr uintptr_t kClosuresTag = 1;
  static constexpr uintptr_t kPairTag = 2;
  static constexpr uintptr_t kTagMask = 3;
  static constexpr uintptr_t kScriptFlag = 4;
  static constexpr uintptr_t kPointerMask = ~uintptr_t(7);

  // A new environment (allocated with pointers); checks that the method's
  // declaring traits are the scope vtable's traits: otherwise the console
  // line "ERROR <method> <declaring> <scope traits>" and VerifyError #1107.
  static MethodEnv* create(gc::GC* gc, MethodInfo* method, RuntimeScopeChain* scope);

  // The initial entry: installs the method's entry and runs it.
  static ArgumentSlot delegateToMethod(MethodEnv* env, int32_t argc, ArgumentSlot* args);

  // Calls the current entry.
  ArgumentSlot call(int32_t argc, ArgumentSlot* args) { return entry(this, argc, args); }

  MethodInfo* method() const { return m_method; }
  RuntimeScopeChain* scope() const { return m_scope; }
  AvmCore* core() const;
  // Read through the scope chain on every call (hot: compiled code's
  // helpers ask for it); both null without a chain.
  Toplevel* toplevel() const { return m_scope ? m_scope->toplevel() : nullptr; }
  AbcEnv* abcEnv() const { return m_scope ? m_scope->abcEnv : nullptr; }
  uintptr_t activationOrClosures() const { return m_activationOrClosures; }
  bool isScriptEnv() const { return m_activationOrClosures & kScriptFlag; }
  // The direct calls that compiled code running in this environment keeps
  // for its call sites (AotNameCache.h); null until its first call by name.
  AotCallSites* callSites() const { return m_callSites; }
  void setCallSites(AotCallSites* sites);

  // Null for a method without NEED_ACTIVATION; otherwise built on first use
  // (VerifyError #1107 without an activation scope list).
  VTable* activationVTable();
  // The table from receiver to method closure, built on first use.
  WeakKeyHashtable* closureTable();
  ScriptObject* newActivationObject();
  ScriptObject* newCatchScopeObject(Traits* traits);
  // The method's counter; 0 for a method without id.
  uint64_t invocationCount() const;
  // Debugger, profiler and sampler notes, then the invocation counter.
  void noteEntry();

  // ---- arguments and rest arrays (MethodEnvArguments.cpp) ----
  // The `arguments` Array: values[0] is the receiver, values[1..count] the
  // arguments, which become its elements; its "callee" (not enumerable) is
  // the method closure bound to the receiver for a class's method, else the
  // function object. Error #1001 while the top level has no Array class.
  ArrayObject* createArguments(const Atom* values, int32_t count);
  // A rest Array holding the count values (room for at least one element).
  ArrayObject* createRest(const Atom* values, int32_t count);
  // The scope chain's entries as an Array, innermost first; null (not an
  // empty Array) when the chain has none.
  ArrayObject* scopeEntriesArray();

  // ---- super, late-bound and keyed access, iteration (MethodEnvAccess.cpp) ----
  // A super call: the name is looked up in the base traits; argv[0] is the
  // receiver, argc the arguments after it.
  Atom callSuper(const Multiname* name, int32_t argc, Atom* argv);
  // Access with a run-time name atom. name is the caller's scratch record;
  // its name part is filled in here. vtable is the object's.
  Atom getPropertyByName(Atom object, Multiname* name, VTable* vtable, Atom nameAtom);
  void setPropertyByName(Atom object, Multiname* name, Atom value, VTable* vtable, Atom nameAtom);
  // The true or false atom.
  Atom deletePropertyByName(Atom object, Multiname* name, Atom nameAtom);
  // Access by a signed integer index (a negative one by its decimal text).
  Atom getPropertyByIndex(Atom object, int32_t index);
  void setPropertyByIndex(Atom object, int32_t index, Atom value);
  // The true or false atom; ReferenceError 1120 on a value that is not an
  // object.
  Atom deleteProperty(Atom object, const Multiname* name);
  Atom getDescendants(Atom value, const Multiname* name);
  // One step of for-in: moves *index (1-based; 0 ends) and *object along
  // the delegate chain to the next enumerable entry; false at the end.
  bool hasNext(Atom* object, int32_t* index);

  // ---- creating functions, classes and objects (MethodEnvCreation.cpp) ----
  // The scopes of new code are the outer chain's entries followed by the
  // local scope values (outermost first) up to the new list's size; the
  // default XML namespace in force is captured.

  // A closure of method (declared in its scope list) over outer and scopes.
  class FunctionObject* newFunction(MethodInfo* method, const RuntimeScopeChain* outer, const Atom* scopes);
  // The class object of the class side classTraits (its base class object
  // or null): VerifyError #1108 for a base that is not the instance
  // traits' base, TypeError #1009 for a missing base; runs the static
  // initializer (Object's once Class exists).
  class ClassClosure* newClass(Traits* classTraits, class ClassClosure* base, const RuntimeScopeChain* outer,
                               const Atom* scopes);
  // A plain Object from count name and value pairs in source order
  // (pairs[2i] a string atom, pairs[2i + 1] its value); a name given twice
  // keeps its later value.
  ScriptObject* newObject(const Atom* pairs, uint32_t count);
  // The default XML namespace in force: the innermost method frame's own
  // setting or its environment's scope chain's; the core's public namespace
  // when no method runs; null when no running frame carries one.
  static class Namespace* currentDefaultXmlNamespace(AvmCore* core);

  // The current implementation; public because compiled code and the
  // stubs store it directly.
  MethodEntry entry;

 protected:
  MethodEnv(MethodInfo* method, RuntimeScopeChain* scope, uintptr_t scriptFlag);
  void checkDeclaringTraits();

 private:
  // Stores a new pointer and tag, keeping the script flag.
  void setActivationOrClosures(const void* pointer, uintptr_t tag);
  void storePair(VTable* vtable, WeakKeyHashtable* closures);
  VTable* buildActivationVTable(ScopeTypeList* list);
  // The block's counter of this method; null when the block does not count.
  uint64_t* invocationCounter() const;

  MethodInfo* const m_method;
  RuntimeScopeChain* const m_scope;
  uintptr_t m_activationOrClosures;
  AotCallSites* m_callSites = nullptr;
};

class ScriptMethodEnv final : public MethodEnv {
 public:
  static ScriptMethodEnv* create(gc::GC* gc, MethodInfo* method, RuntimeScopeChain* scope);

  ScriptObject* global() const { return m_global; }
  // Creates and stores the script's global object (counted) and returns it.
  ScriptObject* initGlobal();

 private:
  ScriptMethodEnv(MethodInfo* method, RuntimeScopeChain* scope) : MethodEnv(method, scope, kScriptFlag) {}
  ScriptObject* m_global = nullptr;
};

class FunctionMethodEnv final : public MethodEnv {
 public:
  static FunctionMethodEnv* create(gc::GC* gc, MethodInfo* method, RuntimeScopeChain* scope);

  ScriptObject* closure() const { return m_closure; }
  // Set once the function object is built.
  void setClosure(ScriptObject* closure);

 private:
  FunctionMethodEnv(MethodInfo* method, RuntimeScopeChain* scope) : MethodEnv(method, scope, 0) {}
  ScriptObject* m_closure = nullptr;
};

}  // namespace velmora
