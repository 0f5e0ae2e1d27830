// ScriptObject: the base of every ActionScript object (plain objects, class
// objects, functions, arrays, errors, native objects) and the property
// protocol, the virtual operations by which the rest of the machine reads,
// writes, deletes, tests, enumerates, calls and constructs through an object
// without knowing its class.
//
// Layout of an instance, in this order: the C++ dispatch pointer and the
// count word (VelmoraScriptableObject), `vtable`, `delegate`; the native
// members of a subclass up to the traits' sizeofInstance; the declared slots;
// last, when the traits' hashTableOffset is not zero, the dynamic-property
// table (an inline AtomHashtable, or with the external-table flag a pointer
// to a HeapHashtable). The allocation is zero-filled, so slots start as zero.
// A plain object may be allocated with room for its table's array behind
// all of this (createPlainWithRoom).
//
// Invariants: `vtable` is never null and never changes; an object atom (tag
// 1) points to a ScriptObject. Every key reaching a dynamic table is
// normalised first (an interned string, or the integer atom of a string that
// spells an index below 2^28), so "5" and 5 name one property. An object
// whose traits are not dynamic is sealed: the protocol never adds to its
// table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gc/collector/GCObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/values/Atom.h"
#include "vm/core/values/BuiltinType.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/VelmoraScriptableObject.h"

namespace velmora {

class AtomHashtable;
struct AtomHashtableRunMemo;
class AvmCore;
class CodeContext;
class GlobalMemoryProvider;
class MethodEnv;
class Multiname;
class Namespace;
class String;
class Toplevel;
class Traits;
class VTable;

class ScriptObject : public VelmoraScriptableObject {
 public:
  // Stores vtable and, counted, delegate; the native part, the slots and
  // the table are left as the zeroed allocation has them.
  ScriptObject(VTable* vtable, ScriptObject* delegate);
  // Releases the delegate, then the slots and the table through the traits.
  ~ScriptObject() override;

  // Allocation: finalized, counted, pointer-holding and zeroed, with
  // extraSize bytes after the C++ object (the slots and table of a plain
  // object: totalSize - sizeofInstance of its traits).
  static void* operator new(size_t size, gc::GC* gc, size_t extraSize = 0);
  // A constructor threw: see abandonConstruction.
  static void operator delete(void* p, gc::GC*, size_t) { abandonConstruction(p); }
  static void operator delete(void* p) { gc::GC::freeObject(p); }
  // Construction in kept memory (createSizedIn); a constructor that
  // throws leaves it as abandonConstruction does.
  struct KeptMemory {
    void* memory;
  };
  static void* operator new(size_t, KeptMemory kept) { return kept.memory; }
  static void operator delete(void* p, KeptMemory) { abandonConstruction(p); }
  // A plain object of the instance vtable's traits.
  static ScriptObject* createPlain(VTable* ivtable, ScriptObject* delegate);
  // The same with room for a table array of `words` atoms behind its
  // fields, in its one allocation (*room: zeroed); the table takes it only
  // when given it (atomHashtableCloseRun). At most 128 words.
  static ScriptObject* createPlainWithRoom(VTable* ivtable, ScriptObject* delegate, uint32_t words,
                                           Atom** room);
  // Where room behind the fields starts in an object of native type of
  // nativeSize for the vtable: its size as operator new allocates it,
  // 8-aligned.
  static size_t roomOffset(const VTable* vtable, size_t nativeSize);
  // The bytes to allocate behind a native part of nativeSize so that the
  // whole instance the vtable's traits describe fits (their slots and
  // table, also when a subclass's traits are larger than the native part).
  static size_t extraSizeFor(const VTable* vtable, size_t nativeSize);
  // The memory of an object whose constructor threw, after the destructors
  // of the parts it had built ran. A constructor may have stored `this`
  // before the step that threw (a parent's property, a core node, a
  // table), so the memory is not freed: it becomes, in place, a plain
  // object of the root of its vtable chain (the toplevel's Object) with a
  // sticky count, which every reference reads soundly and which only the
  // collector frees, once nothing reaches it. Memory whose ScriptObject
  // part was never built (no vtable stored) is freed at once.
  static void abandonConstruction(void* memory);
  // A new object of native type T for the vtable, sized by its traits; the
  // arguments go to T's constructor. A type whose creation has a step that
  // may throw once its constructor has published `this` (stored it where
  // others reach it) declares that step as completeConstruction(), run
  // here on the whole object: its error leaves a complete object behind.
  template <class T, class... Args>
  static T* createSized(VTable* vtable, Args&&... args) {
    T* made = new (gc::GC::gcOf(vtable), extraSizeFor(vtable, sizeof(T))) T(static_cast<Args&&>(args)...);
    if constexpr (requires { made->completeConstruction(); }) made->completeConstruction();
    return made;
  }
  // createSized in memory that held an instance of T for the same vtable
  // and was kept since, destroyed, zeroed and not finalizable
  // (SpareInstances): made finalizable again, as the allocation makes it,
  // it holds a new object in all but its address.
  template <class T, class... Args>
  static T* createSizedIn(void* memory, Args&&... args) {
    gc::GC::markFinalizable(memory);
    T* made = new (KeptMemory{memory}) T(static_cast<Args&&>(args)...);
    if constexpr (requires { made->completeConstruction(); }) made->completeConstruction();
    return made;
  }

  // ---- fields ----
  Traits* traits() const;
  Toplevel* toplevel() const;
  AvmCore* core() const;
  gc::GC* gc() const { return gc::GC::gcOf(this); }
  uint32_t builtinType() const;
  bool isDynamic() const;
  // Replaces the delegate with the counted barrier (subclasses' prototype
  // operations only).
  void setDelegate(ScriptObject* delegate);

  // ---- the virtual operations, in slot order ----
  Atom asAtom() const override { return reinterpret_cast<Atom>(this) | kObjectType; }
  // The sampler's estimate: totalSize + 8 per table entry - 8.
  uint64_t byteSize() const override;
  // TypeError 1016.
  virtual Atom getDescendants(const Multiname* name);
  // argv[0] receives this object's atom; argv holds argc arguments after it.
  virtual Atom callProperty(const Multiname* name, int32_t argc, Atom* argv);
  virtual Atom constructProperty(const Multiname* name, int32_t argc, Atom* argv);
  // Sealed: the delegate chain or ReferenceError 1069; dynamic: own table,
  // then the delegate chain, undefined at its end.
  virtual Atom getAtomProperty(Atom name);
  virtual Atom getAtomPropertyFromProtoChain(Atom name, ScriptObject* first, Traits* traits);
  // Sealed: ReferenceError 1056.
  virtual void setAtomProperty(Atom name, Atom value);
  // Sealed: false; dynamic: true, present or not.
  virtual bool deleteAtomProperty(Atom name);
  // Own table only.
  virtual bool hasAtomProperty(Atom name);
  virtual bool atomPropertyIsEnumerable(Atom name);
  // Sealed: ReferenceError 1056; an absent key is ignored.
  virtual void setAtomPropertyIsEnumerable(Atom name, bool enumerable);
  virtual Atom getMultinameProperty(const Multiname* name);
  virtual void setMultinameProperty(const Multiname* name, Atom value);
  virtual bool deleteMultinameProperty(const Multiname* name);
  virtual bool hasMultinameProperty(const Multiname* name);
  // Indexes above 2^28 - 1 use their interned decimal string.
  virtual Atom getUintProperty(uint32_t index);
  virtual void setUintProperty(uint32_t index, Atom value);
  virtual bool deleteUintProperty(uint32_t index);
  virtual bool hasUintProperty(uint32_t index);
  // valueOf first, then toString; the first result that is not an object
  // (TypeError 1050 when neither gives one). May run script.
  virtual Atom defaultValueViaValueOf();
  // toString first, then valueOf; the accepted result as a string atom.
  virtual Atom defaultValueViaToString();
  // TypeError 1006 naming "value"; TypeError 1007.
  virtual Atom call(int32_t argc, Atom* argv);
  virtual Atom construct(int32_t argc, Atom* argv);
  // Enumeration: index i >= 1 names table pair i - 1; 0 ends the loop.
  virtual Atom nextName(int32_t index);
  virtual Atom nextValue(int32_t index);
  virtual int32_t nextNameIndex(int32_t index);
  // What ScriptObject's own nextNameIndex, nextName and nextValue give, in
  // one step without their calls: the index after index, its name and its
  // value; 0 at the end (name and value untouched). Only for an object whose
  // native type overrides none of the three.
  int32_t nextOwnMember(int32_t index, Atom& name, Atom& value) const;
  // TypeError 1127.
  virtual Atom applyTypeArguments(int32_t argc, Atom* argv);
  virtual bool isMethodClosure() const { return false; }
  // Called on a class object: hands creation to the nearest base class
  // object (the last entry of the initializer's scope chain) when there is
  // one, else makes a plain object.
  virtual ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype);
  // "[object " + class name + "]".
  virtual String* toString();
  virtual CodeContext* functionCodeContext() const { return nullptr; }
  // The code context of the block whose code defined this object's class:
  // through the class initializer's scope chain. Null for functions (they
  // answer functionCodeContext), catch scopes, activations and objects of a
  // vtable without an initializer.
  CodeContext* definingCodeContext() const;
  virtual GlobalMemoryProvider* globalMemoryProvider() { return nullptr; }
  // Display name + "@" + the atom in hexadecimal ("{}@..." when unnamed).
  virtual String* formatDebugName(AvmCore* core);
  virtual MethodEnv* functionEnvironment() const { return nullptr; }
  // A QName object's URI (the null atom for any namespace), local name and
  // attribute flag; false for an object that is no QName (the default).
  [[nodiscard]] virtual bool readQName(Atom& uri, String*& localName, bool& attribute) {
    (void)uri, (void)localName, (void)attribute;
    return false;
  }

  // ---- declared slots ----
  // The slot's value boxed as an atom.
  Atom getSlotAtom(uint32_t slot);
  // Converts to the slot's storage and stores with the matching barrier;
  // TypeError 1034 when the value does not fit the declared type.
  void coerceAndSetSlotAtom(uint32_t slot, Atom value);

  // ---- the dynamic table ----
  // The table this object's protocol works on (the external table's inline
  // table for dictionary-like classes), or null without table storage.
  AtomHashtable* dynamicTable() const;
  // The key of a name as the table stores it; a name stored before is its
  // own key, without the call.
  Atom normalizeKey(Atom name) const {
    if (atomIsString(name) && static_cast<String*>(atomPtr(name))->isInternedNonInteger()) return name;
    return normalizeOtherKey(name);
  }
  // Stores count {key, value} pairs (keys as normalizeKey gives them) in
  // order, with the outcome of a dynamic store of each; a table that holds
  // nothing yet is built in one step.
  // memo: see atomHashtableAddAll.
  void setByKeys(const Atom* pairs, uint32_t count, AtomHashtableRunMemo* memo = nullptr);

  VTable* const vtable;
  // The prototype: next object searched for dynamic properties; counted.
  ScriptObject* delegate;

 protected:
  // Raises through the object's toplevel; never returns.
  [[noreturn]] void raise(ErrorClass errorClass, int32_t id, String* arg1 = nullptr,
                          String* arg2 = nullptr) const;

 private:
  // normalizeKey past a name stored before.
  Atom normalizeOtherKey(Atom name) const;
  // The table, made with room for 2 pairs and the don't-enumerate mark when
  // it has no array yet.
  AtomHashtable* writableTable();
  // The protocol's default answers for a normalised key.
  Atom getByKey(Atom key);
  void setByKey(Atom key, Atom value);
  bool deleteByKey(Atom key);
  bool hasByKey(Atom key) const;
  // Whether the key is found along first and its delegates (value set).
  [[nodiscard]] static bool findInChain(const ScriptObject* first, Atom key, Atom& value);
  // Calls the public method or function property name with no arguments.
  Atom callPublicNoArgs(String* name);
  // The primitive of the two-step conversion; first and second are the
  // names tried in order.
  Atom toPrimitive(String* first, String* second);
  [[noreturn]] void raiseSealed(int32_t id, const Multiname& name) const;
  [[noreturn]] void raiseSealedKey(int32_t id, Atom key, Traits* traits) const;
};

// The instance size of an object class that no native class sizes (the
// byte-code parser's plain objects): the host's object, four words
// (dispatch pointer, count word, vtable, delegate), not the phone's 16 bytes.
inline constexpr uint32_t kScriptObjectInstanceSize = sizeof(ScriptObject);

// The object an object atom holds (the atom must be one), and the object any
// atom holds or null.
inline ScriptObject* atomObject(Atom atom) { return static_cast<ScriptObject*>(atomPtr(atom)); }
inline ScriptObject* atomObjectOrNull(Atom atom) { return atomIsObject(atom) ? atomObject(atom) : nullptr; }

}  // namespace velmora
